// A fresh folder in the system's temporary folder for one test, removed with everything in it
// afterwards.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

class TempFolder {
public:
    // Tries at most 100 random names; create_directory returns false when the name already exists,
    // so a taken name just moves on to the next try, and if every try fails path_ stays empty.
    TempFolder()
    {
        std::random_device seed;
        std::mt19937_64 random(seed());
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path candidate = base / ("caldrise-test-" + std::to_string(random() % 1000000000));
            if (std::filesystem::create_directory(candidate)) {
                // generic_string uses '/' as separator, matching the "/" that file() appends.
                path_ = candidate.generic_string();
                break;
            }
        }
    }
    ~TempFolder()
    {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor; an
        // empty path_ means no folder was made, so nothing is removed.
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// UTF-8 (the program's strings) to and from UTF-16 (the wide Win32 API).
#pragma once

#include <string>

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);
std::string narrow(const wchar_t* utf16, int length);

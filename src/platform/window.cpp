// What the saver window does alike in every backend: keeping the picture it shows and painting it
// again when exposed; the painting itself is the backend's.
#include "platform/window.h"

#include <utility>

void SaverWindow::showPicture(int width, int height, std::vector<uint8_t> rgb)
{
    pictureWidth_ = width;
    pictureHeight_ = height;
    picture_ = std::move(rgb);
    paintPicture();
}

void SaverWindow::clearPicture()
{
    picture_.clear();
}

void SaverWindow::repaint()
{
    paintBlack();
    paintPicture();
}

#pragma once

// The built-in pictures and small binary files: slideshow landscapes, the panorama, the blank cursor and the
// colour picker's palette.

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace ovalis::content {

struct PictureEntry {
    std::string file; // relative to the program folder
    int variant;
    int width, height;
    bool wraps; // left and right edges continue into each other (panoramas)
};

const std::vector<PictureEntry>& pictureCatalog();

QImage renderLandscape(int variant, int width, int height, bool wraps);
// JPEG bytes of a picture entry.
std::vector<uint8_t> encodePicture(const PictureEntry& entry);

// The background tile of the main window's owner-drawn menus (PNG).
std::vector<uint8_t> menuPicture();
// The master-volume control's slider, 9 x 8 pixels (PNG).
std::vector<uint8_t> volumeSliderPicture();
// A 32 x 32 cursor whose every pixel is transparent.
std::vector<uint8_t> blankCursor();
// The colour picker's palette: "Pal" and 45 little-endian colours, red in the low byte.
std::vector<uint8_t> palette();

} // namespace ovalis::content

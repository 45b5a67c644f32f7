#pragma once
// The wave-to-MP3 conversion of the recorder's "MP3" tool (the conver
// program). The MP3 is written beside its final name and renamed into place
// only once it is complete, so nothing is ever found half written under that
// name, and nothing is left behind when the conversion fails.
#include <filesystem>
#include <string>

namespace ovalis::recorder {

// True once `mp3` holds the whole conversion of `wave`; otherwise false with
// the reason in `error`.
bool convertToMp3(const std::filesystem::path& wave, const std::filesystem::path& mp3, std::string& error);

} // namespace ovalis::recorder

// conver: turns a wave file into an MP3 for the recorder's "MP3" tool.
//
//   conver <wave file> <mp3 file>
//
// The exit status is 0 only once the MP3 is complete under its name;
// otherwise it is 1 and the reason goes to standard error.
#include "recorder/mp3conversion.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string error = "usage: conver <wave file> <mp3 file>";
    if (argc == 3 && ovalis::recorder::convertToMp3(argv[1], argv[2], error)) return 0;
    std::fprintf(stderr, "conver: %s\n", error.c_str());
    return 1;
}

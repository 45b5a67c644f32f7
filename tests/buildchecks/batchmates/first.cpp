/*
 * Returns a fixed string; its include also serves needsfirst.cpp, compiled after it.
 */
#include <string>

std::string firstName() {
    return "first";
}

/*
 * Returns the byte length of a string, using only its own include.
 */
#include <string>

std::size_t nameLength(const std::string& name) {
    return name.size();
}

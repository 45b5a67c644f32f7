// Uses std::string without including <string>: it compiles only after first.cpp, in the same batch.
std::string lastName() {
    return "last";
}

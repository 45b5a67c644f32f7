#pragma once
// Each program lists its windows once, so tools (the screenshot tool, the
// tests that load every window) can go through all of them.
#include <QString>

#include <functional>
#include <vector>

namespace ovalis {

class Form;
class Program;

struct FormListEntry {
    QString name;
    // Touches the window (loading it if needed) and returns it.
    std::function<Form&(Program&)> touch;
};

using FormList = std::vector<FormListEntry>;

} // namespace ovalis

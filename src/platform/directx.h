#pragma once
// The first-start check asks for the installed DirectX version. Here the sound
// layer is always present, so the version reported is one that passes (9.0c:
// version 0x00040009, revision 904, from which the check takes major 9). Tests
// set other values.
#include <QtGlobal>

namespace ovalis {

struct DirectXVersion {
    qint32 version = 0x00040009;
    qint32 revision = 904;

    void DirectXSetupGetVersion(qint32& outVersion, qint32& outRevision) const {
        outVersion = version;
        outRevision = revision;
    }
};

} // namespace ovalis

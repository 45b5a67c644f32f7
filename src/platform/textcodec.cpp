#include "platform/textcodec.h"

namespace ovalis {

namespace {

// Windows-1252 bytes 0x80..0x9F; the five unassigned bytes map to the C1
// control of the same number, so every byte reads as some character.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t fromCp1252(unsigned char b) {
    return (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : char16_t(b);
}

// Length of the well-formed UTF-8 sequence at `i`, or 0 when it is not one.
int utf8SequenceLength(const unsigned char* s, qsizetype i, qsizetype n, char32_t& out) {
    const unsigned char b = s[i];
    int len;
    char32_t cp;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    if (i + len > n) return 0;
    for (int k = 1; k < len; ++k) {
        const unsigned char c = s[i + k];
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    out = cp;
    return len;
}

// The code point a byte that is not part of UTF-8 is kept as (0x80..0xFF: ASCII is always UTF-8).
constexpr char16_t kKeptFirst = 0xDC80;

// Whether text[i] is a kept byte. After a high surrogate the same code unit is the second half of a
// character past U+FFFF (U+10080, say), which UTF-8 holds as such: only a lone one is a kept byte.
bool keptAt(QStringView text, qsizetype i) {
    const char16_t c = text[i].unicode();
    return c >= kKeptFirst && c <= kKeptFirst + 0x7F && !(i > 0 && text[i - 1].isHighSurrogate());
}

unsigned char keptValue(QChar c) {
    return static_cast<unsigned char>(0x80 + (c.unicode() - kKeptFirst));
}

// UTF-8 where the bytes form it; every other byte as `other` reads it.
template <typename Other> QString decodeUtf8(QByteArrayView bytes, qsizetype from, Other other) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = from;
    QString out;
    out.reserve(n);
    while (i < n) {
        if (s[i] < 0x80) {
            out.append(QChar(char16_t(s[i])));
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int len = utf8SequenceLength(s, i, n, cp);
        if (len > 0) {
            // Appended as it is: Qt's own conversions drop a U+FEFF that
            // starts what they convert, and every character would start one.
            if (QChar::requiresSurrogates(cp)) {
                out.append(QChar(QChar::highSurrogate(cp)));
                out.append(QChar(QChar::lowSurrogate(cp)));
            } else {
                out.append(QChar(char16_t(cp)));
            }
            i += len;
        } else {
            out.append(QChar(other(s[i])));
            ++i;
        }
    }
    return out;
}

char16_t keptByte(unsigned char b) {
    return char16_t(kKeptFirst + (b - 0x80));
}

qsizetype afterByteOrderMark(const QByteArray& bytes) {
    return bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
}

} // namespace

QString decodeText(const QByteArray& bytes) {
    return decodeUtf8(bytes, afterByteOrderMark(bytes), fromCp1252);
}

QString decodeTextKeepingBytes(const QByteArray& bytes) {
    return decodeUtf8(bytes, afterByteOrderMark(bytes), keptByte);
}

QString fileNameText(QByteArrayView bytes) {
    return decodeUtf8(bytes, 0, keptByte);
}

QByteArray fileNameBytes(QStringView text) {
    QByteArray out;
    out.reserve(text.size());
    qsizetype run = 0; // where the text not yet written begins
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!keptAt(text, i)) continue;
        out += text.sliced(run, i - run).toUtf8();
        out += char(keptValue(text[i]));
        run = i + 1;
    }
    out += text.sliced(run).toUtf8();
    return out;
}

QByteArray encodeText(QStringView text) {
    return fileNameBytes(text);
}

QString shownName(QStringView text) {
    QString shown = text.toString();
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (keptAt(text, i)) shown[i] = QChar(fromCp1252(keptValue(text[i])));
    return shown;
}

bool holdsKeptBytes(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (keptAt(text, i)) return true;
    return false;
}

} // namespace ovalis

/*
 * Turns a byte count into the drive browser's short text by cutting the grouped digits, not by
 * dividing the number.
 */
#include "recorder/drivesizetext.h"

namespace ovalis::recorder {

QString DriveSizeText(quint64 bytes) {
    QString digits = QString::number(bytes);
    QString text;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes in when a multiple of three digits remains, this one included: 1234567
        // becomes 1,234,567, later cut to 1 MB.
        if (i > 0 && (digits.size() - i) % 3 == 0) text.append(u',');
        text.append(digits[i]);
    }
    // Each cut leaves a text too short for the next.
    if (text.size() >= 5 && text.size() <= 7) text = text.left(text.size() - 4) + QStringLiteral(" KB");
    if (text.size() >= 9 && text.size() <= 11) text = text.left(text.size() - 8) + QStringLiteral(" MB");
    if (text.size() >= 13 && text.size() <= 15) text = text.left(text.size() - 12) + QStringLiteral(" GB");
    return text;
}

} // namespace ovalis::recorder

/*
 * Converts between arrays of unsigned numbers and decimal text, in memory or in a file. The file
 * functions are thin: ArrayToFile formats with ArrayToText and hands the bytes to WriteWholeFile,
 * and FileToArray reads the bytes and leaves all parsing to TextToArray. Parsing collects the
 * numbers in a vector first, so the caller's array stays untouched until everything has been
 * checked.
 */
#include "platform/file_io.h"

#include "platform/whole_file.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {
constexpr qint64 kMaxFileSize = 64 * 1024;
constexpr int kMaxFieldWidth = 64;

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One number as it stands between separators.
int ParseToken(const char *begin, const char *end, unsigned int *value) {
    const bool sign = *begin == '+' || *begin == '-';
    const char *digits = sign ? begin + 1 : begin;
    // The digits are checked before the sign is judged, so "-12" is reported as a signed number,
    // but "-" and "-x" as not a number.
    if (digits == end || !std::all_of(digits, end, IsDigit)) return kFileNotANumber;
    if (sign) return kFileSignedNumber;
    std::uint64_t v = 0;
    for (const char *p = digits; p != end; ++p) {
        v = v * 10 + std::uint64_t(*p - '0');
        // v is at most 4294967295 before each step, so v * 10 + 9 fits easily in 64 bits. For
        // "4294967296" the ninth digit gives 429496729 and the tenth 4294967296, which is refused.
        // Leading zeros keep v at 0, so they cost nothing.
        if (v > 0xFFFFFFFFu) return kFileNumberTooLarge;  // before it could overflow
    }
    *value = static_cast<unsigned int>(v);
    return 0;
}
}  // namespace

QByteArray ArrayToText(const unsigned int *values, int count, int fieldWidth) {
    QByteArray text;
    if (count > 0 && !values) return text;
    fieldWidth = std::clamp(fieldWidth, 0, kMaxFieldWidth);
    for (int i = 0; i < count; ++i) text += QByteArray::number(values[i]).rightJustified(fieldWidth, ' ') + '\n';
    return text;
}

int ArrayToFile(const char *fileName, const unsigned int *values, int count, int fieldWidth) {
    // A width outside 0..64 is an error here, whereas ArrayToText alone would clamp it.
    if (!fileName || !*fileName || count < 0 || (count > 0 && !values) || fieldWidth < 0 ||
        fieldWidth > kMaxFieldWidth)
        return kFileBadArgument;
    switch (WriteWholeFile(QString::fromLocal8Bit(fileName), ArrayToText(values, count, fieldWidth))) {
        case WholeFileResult::CannotCreate: return kFileCannotOpen;
        case WholeFileResult::CannotWrite: return kFileCannotWrite;
        case WholeFileResult::Written: break;
    }
    return 0;
}

int FileToArray(const char *fileName, unsigned int *values, int count) {
    if (!fileName || count < 0 || (count > 0 && !values)) return kFileBadArgument;
    QFile file(QString::fromLocal8Bit(fileName));
    if (!file.open(QIODevice::ReadOnly)) return kFileCannotOpen;
    // Read, not size(): a pipe or device reports no useful size.
    const QByteArray data = file.read(kMaxFileSize + 1);
    return TextToArray(data.constData(), static_cast<std::size_t>(data.size()), values, count);
}

int TextToArray(const char *text, std::size_t size, unsigned int *values, int count) {
    if ((size > 0 && !text) || count < 0 || (count > 0 && !values)) return kFileBadArgument;
    if (size > std::size_t(kMaxFileSize)) return kFileTooLarge;

    std::vector<unsigned int> numbers;
    const char *p = text;
    const char *const end = p + size;
    while (p != end) {
        if (IsSeparator(*p)) {
            ++p;
            continue;
        }
        const char *tokenEnd = std::find_if(p, end, IsSeparator);
        unsigned int v = 0;
        if (const int error = ParseToken(p, tokenEnd, &v)) return error;
        numbers.push_back(v);
        p = tokenEnd;
    }
    // Compared only after the whole text has parsed, so a bad token anywhere is reported ahead of
    // a wrong count. With count 0, a text of nothing but separators succeeds and returns 0.
    if (numbers.size() < std::size_t(count)) return kFileTooFewNumbers;
    if (numbers.size() > std::size_t(count)) return kFileTooManyNumbers;
    std::copy(numbers.begin(), numbers.end(), values);
    return count;
}

const char *FileErrorText(int code) {
    switch (code) {
    case kFileCannotOpen: return "the file cannot be opened";
    case kFileCannotWrite: return "the file cannot be written";
    case kFileNotANumber: return "the file holds something that is not a number";
    case kFileSignedNumber: return "the file holds a number with a sign";
    case kFileNumberTooLarge: return "the file holds a number above 4294967295";
    case kFileTooFewNumbers: return "the file holds fewer numbers than needed";
    case kFileTooManyNumbers: return "the file holds more numbers than needed";
    case kFileTooLarge: return "the file is larger than 64 KiB";
    case kFileBadArgument: return "bad argument";
    default: return "";
    }
}

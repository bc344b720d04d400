// The parameter-file reader over any file content: the sixteen numbers it
// takes, or the error it gives, against a plain reading of the same rules;
// and a set it took, written out again, reads back the same.
#include "fuzz/fuzz_check.h"
#include "platform/file_io.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kWords = 16;  // the parameter set
constexpr unsigned int kUntouched = 0xA5A5A5A5u;

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n'; }

// The outcome the rules give: count numbers, or the first token's error, or
// the count's.
int Expected(const char *text, std::size_t size, std::vector<unsigned int> *numbers) {
    if (size > 64 * 1024) return kFileTooLarge;
    std::size_t i = 0;
    while (i < size) {
        if (IsSeparator(text[i])) {
            ++i;
            continue;
        }
        std::string token;
        while (i < size && !IsSeparator(text[i])) token += text[i++];
        const bool sign = token[0] == '+' || token[0] == '-';
        const std::string digits = token.substr(sign ? 1 : 0);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return kFileNotANumber;
        if (sign) return kFileSignedNumber;
        const std::size_t nonZero = digits.find_first_not_of('0');
        const std::string significant = nonZero == std::string::npos ? "0" : digits.substr(nonZero);
        if (significant.size() > 10 || (significant.size() == 10 && significant > "4294967295"))
            return kFileNumberTooLarge;
        numbers->push_back(static_cast<unsigned int>(std::stoull(significant)));
    }
    if (numbers->size() < kWords) return kFileTooFewNumbers;
    if (numbers->size() > kWords) return kFileTooManyNumbers;
    return kWords;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const char *text = reinterpret_cast<const char *>(data);
    unsigned int values[kWords];
    std::fill(std::begin(values), std::end(values), kUntouched);
    const int result = TextToArray(text, size, values, kWords);

    std::vector<unsigned int> numbers;
    FUZZ_CHECK(result == Expected(text, size, &numbers));
    if (result != kWords) {
        for (unsigned int v : values) FUZZ_CHECK(v == kUntouched);  // a refused file changes nothing
        FUZZ_CHECK(*FileErrorText(result) != '\0');                  // and says why
        return 0;
    }
    for (int i = 0; i < kWords; ++i) FUZZ_CHECK(values[i] == numbers[static_cast<std::size_t>(i)]);

    // The set as the writer lays it out (right-aligned in five characters,
    // one a line) reads back the same.
    std::string written;
    for (unsigned int v : values) {
        const std::string number = std::to_string(v);
        written += std::string(number.size() < 5 ? 5 - number.size() : 0, ' ') + number + '\n';
    }
    unsigned int again[kWords];
    FUZZ_CHECK(TextToArray(written.data(), written.size(), again, kWords) == kWords);
    for (int i = 0; i < kWords; ++i) FUZZ_CHECK(again[i] == values[i]);
    return 0;
}

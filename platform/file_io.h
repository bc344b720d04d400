// Arrays of unsigned numbers in text files, one number a line.
#pragma once

#include <QByteArray>

#include <cstddef>

// Errors (all negative).
enum {
    kFileCannotOpen = -1,
    kFileCannotWrite = -2,
    kFileNotANumber = -3,
    kFileSignedNumber = -4,
    kFileNumberTooLarge = -5,
    kFileTooFewNumbers = -6,
    kFileTooManyNumbers = -7,
    kFileTooLarge = -8,
    kFileBadArgument = -9,
};

// The text ArrayToFile writes (fieldWidth cut to 0..64).
QByteArray ArrayToText(const unsigned int *values, int count, int fieldWidth);

// Writes count unsigned 32-bit values as decimal text, one per line ("\n"),
// each right-aligned in a field of fieldWidth characters (0..64; wider
// numbers are written whole), replacing the file. It writes beside the file
// and then replaces it, so after a failure the old content is still there.
// Returns 0 or a negative error.
int ArrayToFile(const char *fileName, const unsigned int *values, int count, int fieldWidth);

// Reads exactly count unsigned decimal numbers (each 0..4294967295, leading
// zeros allowed) separated by any mix of spaces, tabs, commas, CR and LF.
// Refuses a file that cannot be opened, is larger than 64 KiB, holds
// anything else (a sign is kFileSignedNumber), a number above 4294967295, or
// fewer or more than count numbers; values is written only on success.
// Returns count on success, else a negative error.
int FileToArray(const char *fileName, unsigned int *values, int count);

// The same from a text already read: `size` bytes at `text` (no zero byte
// needed). Refuses a text larger than 64 KiB as FileToArray refuses such a
// file. Returns count on success, else a negative error.
int TextToArray(const char *text, std::size_t size, unsigned int *values, int count);

// A one-line English text for each error above, for callers that report the
// reason; "" for codes it does not know.
const char *FileErrorText(int code);

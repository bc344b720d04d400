// Array helpers the program shares between views.
#pragma once

// Moves the n elements of array by `shift` places (towards higher indices
// when positive), filling vacated places with 0.0. A shift whose size is n
// or more is refused: the array stays as it is and -1 is returned.
inline int Shift(const double *input, int n, int shift, double *output) {
    if (!input || !output || n < 0) return -1;
    const int size = shift < 0 ? -shift : shift;
    if (size >= n && n > 0) {
        if (output != input)
            for (int i = 0; i < n; ++i) output[i] = input[i];
        return -1;
    }
    if (shift >= 0) {
        for (int i = n - 1; i >= 0; --i) output[i] = i >= shift ? input[i - shift] : 0.0;
    } else {
        for (int i = 0; i < n; ++i) output[i] = i + size < n ? input[i + size] : 0.0;
    }
    return 0;
}

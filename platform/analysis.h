// Array helpers the program shares between views.
#pragma once

#include <cmath>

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

// Least-squares straight line y = slope * x + intercept through n points.
// Fills fitted (n values, may be null) and the mean squared error (may be
// null). Returns 0, or -1 when the line is undetermined (fewer than two
// points, all x equal, or values that are not finite); slope and intercept
// are then left as they were.
inline int LinFit(const double *x, const double *y, int n, double *fitted, double *slope, double *intercept,
                  double *mse) {
    if (!x || !y || !slope || !intercept || n < 2) return -1;
    double sx = 0, sxx = 0, sy = 0, sxy = 0;
    for (int i = 0; i < n; ++i) {
        sx += x[i];
        sxx += x[i] * x[i];
        sy += y[i];
        sxy += x[i] * y[i];
    }
    const double denominator = n * sxx - sx * sx;
    const double a = (n * sxy - sx * sy) / denominator;
    const double b = (sxx * sy - sx * sxy) / denominator;
    if (denominator == 0.0 || !std::isfinite(a) || !std::isfinite(b)) return -1;
    *slope = a;
    *intercept = b;
    double squares = 0;
    for (int i = 0; i < n; ++i) {
        const double f = a * x[i] + b;
        if (fitted) fitted[i] = f;
        squares += (y[i] - f) * (y[i] - f);
    }
    if (mse) *mse = squares / n;
    return 0;
}

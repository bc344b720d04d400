// The program's directory: where the panel file lies, and where the file
// dialogs start when nothing better is known.
#pragma once

namespace ravor {

inline char proj_dir[260];

}  // namespace ravor

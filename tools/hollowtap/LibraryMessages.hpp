// Libraries under the tool print warnings of their own on standard error
// (libmpg123 through libsndfile on a damaged MP3, fontconfig through cairo on
// a machine without its configuration). While relayed, standard error is a
// pipe, and each line that arrives there reaches the real standard error with
// the tool's "hollowtap: " in front, so every line the user sees says where it
// comes from. The tool's own messages go to the real standard error directly.
#pragma once

namespace hollowtap {

// Starts relaying. Does nothing when standard error cannot be duplicated, or
// in a sanitizer build, whose reports must reach the real standard error
// even as the process dies.
void relayLibraryMessages() noexcept;

// Passes on the lines that have arrived; cheap, and safe in a signal handler.
void passOnLibraryMessages() noexcept;

// Passes on what is left and makes standard error the real one again.
void endLibraryMessages() noexcept;

// Where the tool's own messages go: the real standard error.
int userErrorDescriptor() noexcept;

} // namespace hollowtap

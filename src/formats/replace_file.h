// The new file a save writes beside the one it replaces.
//
// Its name carries the writer's process id and the writer holds a lock on it while it
// writes, so a later save into the same folder can tell a file left by a killed writer
// from one a live writer is still filling, and removes only the first kind.
#pragma once
#include <sys/types.h>

#include <string>

namespace formats {

constexpr const char* kSavePrefix = ".varnek-save-";

// Creates the temporary file in dir (ending in '/') and locks it; the descriptor stays
// open (the lock with it) until the caller closes it. -1 when it cannot be made.
int CreateSaveTemp(const std::string& dir, std::string& path);

// Removes the temporary files of saves into dir that were cut short: those named with the
// id of a process that no longer exists, that are ours and that nobody holds locked.
// Returns how many were removed.
int RemoveStaleSaveTemps(const std::string& dir);

// The new file (fd) takes the replaced file's owner, group, mode and extended attributes
// as far as this process may set them.
void CopyFileIdentity(int fd, const std::string& replaced);

}  // namespace formats

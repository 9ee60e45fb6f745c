/*
 * Tests a directory's status for the sticky bit together with group or other write permission, and
 * decides from it whether an entry's owner or link count allows using it.
 */
#include "download/shared_directory.h"

#include <unistd.h>

bool IsSharedDirectory(const struct stat& directory) {
  return (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool MayUseEntry(const struct stat& directory, uid_t owner) {
  return !IsSharedDirectory(directory) || owner == ::geteuid() || owner == directory.st_uid;
}

bool HasOtherNames(const struct stat& directory, const struct stat& file) {
  return IsSharedDirectory(directory) && S_ISREG(file.st_mode) && file.st_nlink > 1;
}

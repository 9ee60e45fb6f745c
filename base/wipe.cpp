/*
 * explicit_bzero zeroes the bytes, and WipeText covers the whole capacity before clearing.
 */
#include "base/wipe.h"

#include <string.h>

void WipeBytes(void* data, size_t size) { explicit_bzero(data, size); }

void WipeText(std::string& text) {
  WipeBytes(text.data(), text.capacity());
  text.clear();
}

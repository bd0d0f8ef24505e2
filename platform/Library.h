// Loading shared libraries by the names this system knows them by ("RynDrv.dll"), resolving their
// exports, and unloading them.
#pragma once

#include <string>

namespace ryn::platform {

using LibraryHandle = void*;

// This platform's file name for a library name: "RynDrv.dll" -> "libRynDrv.so". Names that are
// already paths or platform file names are kept.
std::string LibraryFileName(const std::string& name);

// Loads a library, looking first in the directory of the binary that contains this code (the
// library or program that asks), then in the system's order. Null on failure; LastError() then
// tells why.
LibraryHandle LoadLibraryByName(const char* name);
// The system's own words for the calling thread's last failed load (which file, which missing
// dependency or symbol), or "" after none.
std::string LastLoadFailure();

// The export's address, or null when the library has no such export.
void* ResolveExport(LibraryHandle library, const char* name);

template <typename Fn>
Fn ResolveFunction(LibraryHandle library, const char* name) {
    return reinterpret_cast<Fn>(ResolveExport(library, name));
}

void UnloadLibrary(LibraryHandle library);

// Directory of the binary that contains the given address, with a trailing slash, or "".
std::string DirectoryOfBinary(const void* address);

}  // namespace ryn::platform

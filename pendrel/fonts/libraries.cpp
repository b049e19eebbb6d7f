/*
 * Binds FreeType and fontconfig at run time or, in a build without fonts, answers fontsLoad with a
 * fixed refusal. fontsLoad opens FreeType, then fontconfig; for each it fills the function table
 * by name and starts the library. The outcome and the first failure's text stay in state.
 * fontLibraries hands out the tables from that same state, so fontsLoad has to succeed first.
 */
#include "pendrel/fonts/libraries.h"

#include <cstdio>

#ifndef PENDREL_WITH_FONTS

bool fontsBuilt() { return false; }

bool fontsLoad(char* why, std::size_t capacity) {
  std::snprintf(why, capacity, "%s", kFontsNotBuilt);
  return false;
}

#else

#include <dlfcn.h>

#include <cstdlib>

namespace {
// The libraries, loaded at most once for the run as dlopen loads them for
// the process; the exit step finishFontconfig reaches them.
struct Loaded {
  FontLibraries libraries;
  bool tried;
  bool loaded;
  char problem[512];
};
Loaded state;

void* openLibrary(const char* file) {
  // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, and not at some later
  // call.
  void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!handle)
    std::snprintf(state.problem, sizeof state.problem, "%s could not be loaded (%s)", file,
                  dlerror());
  return handle;
}

// fontconfig holds part of what it read where leak checkers cannot see it
// until FcFini gives it back.
void finishFontconfig() {
  state.libraries.fc.FcConfigDestroy(state.libraries.config);
  state.libraries.fc.FcFini();
}

// Expects handle and file as locals of a function returning bool: the first missing symbol ends
// that function with false.
#define QUILL_FONTS_LOAD(table, name)                                                          \
  table.name = reinterpret_cast<decltype(table.name)>(dlsym(handle, #name));                  \
  if (!table.name) {                                                                           \
    std::snprintf(state.problem, sizeof state.problem, "%s has no %s", file, #name);          \
    return false;                                                                              \
  }

bool loadFreeType() {
  const char* file = "libfreetype.so.6";
  void* handle = openLibrary(file);
  if (!handle) return false;
#define QUILL_FREETYPE_LOAD(name) QUILL_FONTS_LOAD(state.libraries.ft, name)
  QUILL_FREETYPE_FUNCTIONS(QUILL_FREETYPE_LOAD)
#undef QUILL_FREETYPE_LOAD
  if (state.libraries.ft.FT_Init_FreeType(&state.libraries.freeType) != 0) {
    std::snprintf(state.problem, sizeof state.problem, "FreeType could not be started");
    return false;
  }
  return true;
}

bool loadFontconfig() {
  const char* file = "libfontconfig.so.1";
  void* handle = openLibrary(file);
  if (!handle) return false;
#define QUILL_FONTCONFIG_LOAD(name) QUILL_FONTS_LOAD(state.libraries.fc, name)
  QUILL_FONTCONFIG_FUNCTIONS(QUILL_FONTCONFIG_LOAD)
#undef QUILL_FONTCONFIG_LOAD
  state.libraries.config = state.libraries.fc.FcInitLoadConfigAndFonts();
  if (!state.libraries.config) {
    std::snprintf(state.problem, sizeof state.problem,
                  "fontconfig could not read its configuration");
    return false;
  }
  // Registered only once config exists, so the exit step never runs with a null configuration.
  std::atexit(finishFontconfig);
  return true;
}
#undef QUILL_FONTS_LOAD
}  // namespace

bool fontsBuilt() { return true; }

bool fontsLoad(char* why, std::size_t capacity) {
  if (!state.tried) {
    // Set before the attempt, so a failure is kept and not tried again.
    state.tried = true;
    state.loaded = loadFreeType() && loadFontconfig();
  }
  if (!state.loaded) std::snprintf(why, capacity, "%s", state.problem);
  return state.loaded;
}

const FontLibraries* fontLibraries() { return state.loaded ? &state.libraries : nullptr; }

#endif

#pragma once
// The program's file version, carried in the binary as a marker that TUtility::GetFileVersion finds
// by scanning the file: "\0TESVO-FILE-VERSION=" + version + "\0".

// The marker text, starting with its leading NUL. Programs that want their version readable must
// reference it (TUtility does, so every program linking it carries the marker).
inline const char* fileVersionMarker() {
  static const char marker[] = "\0TESVO-FILE-VERSION=1.27.0.0";
  return marker;
}

// Turning DOS paths into paths below the start directory, without the C++ library.
#include "host/host_path.h"

#include <stdio.h>
#include <string.h>

namespace zentor {

bool hostPath(const char* dosPath, HostPath& path) {
    if ((dosPath[0] != 'C' && dosPath[0] != 'c') || dosPath[1] != ':') return false;
    const char* rest = dosPath + 2;
    while (*rest == '\\' || *rest == '/') ++rest;
    size_t length = 0;
    for (; *rest && length + 1 < kHostPathSize; ++rest) path.text[length++] = *rest == '\\' ? '/' : *rest;
    if (*rest) return false;
    if (length == 0) path.text[length++] = '.';
    path.text[length] = '\0';
    return true;
}

HostPath directoryOf(const HostPath& path) {
    HostPath directory;
    const char* slash = strrchr(path.text, '/');
    if (!slash) {
        strcpy(directory.text, ".");
    } else {
        size_t length = static_cast<size_t>(slash - path.text);
        memcpy(directory.text, path.text, length);
        directory.text[length] = '\0';
    }
    return directory;
}

const char* lastComponent(const HostPath& path) {
    const char* slash = strrchr(path.text, '/');
    return slash ? slash + 1 : path.text;
}

HostPath joined(const HostPath& directory, const char* name) {
    HostPath path;
    size_t length = strcmp(directory.text, ".") == 0 ? 0 : strlen(directory.text);
    memcpy(path.text, directory.text, length);
    if (length) path.text[length++] = '/';
    size_t nameLength = strnlen(name, kHostPathSize - 1 - length);
    memcpy(path.text + length, name, nameLength);
    path.text[length + nameLength] = '\0';
    return path;
}

}  // namespace zentor

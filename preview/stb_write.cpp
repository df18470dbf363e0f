// stb's PNG writer, compiled once. It writes to memory only: files are written through
// the framework's save piece, like every other file.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

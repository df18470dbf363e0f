// stb's image reader, for tests only: the pictures the programs write are read back with it.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

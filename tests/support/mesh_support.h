// Meshes and merged files for the tests of the matching and the writer.
#pragma once

#include "mesh/obj_mesh.h"

#include <cstdint>
#include <initializer_list>
#include <string>

// Appends a face with these fields (vertex, texture, ... for corners 0 to 3, zero-based).
void AddQuad(CObjMesh& mesh, std::initializer_list<int32_t> fields);

// What WriteMergedObj makes of `merged`: written at `path`, then read back.
std::string MergedObjBytes(const CObjMesh& merged, const std::string& path);

// Meshes built in code: blobs of one size start from one shared sphere, yet each is a mesh of
// its own (renderers key their buffers by uid) with its own lumps.
#include <gtest/gtest.h>

#include "platform/mesh/procedural.h"

using namespace engine;

TEST(Procedural, BlobsOfOneSizeAreMeshesOfTheirOwn) {
    const Mesh a = procedural::blob(0.2f, 10, 7, 0.4f, 101);
    const Mesh b = procedural::blob(0.2f, 10, 7, 0.4f, 102);
    const Mesh again = procedural::blob(0.2f, 10, 7, 0.4f, 101);
    EXPECT_NE(a.uid, b.uid);
    EXPECT_NE(a.uid, again.uid);
    EXPECT_NE(a.vertices, b.vertices);
    EXPECT_EQ(a.vertices, again.vertices);
    EXPECT_EQ(a.normals(), again.normals());
    // Without lumps a blob is the sphere it starts from, whichever blob came first.
    const Mesh flat = procedural::blob(1.0f, 10, 7, 0.0f, 5);
    const Mesh sphere = procedural::sphere(1.0f, 10, 7);
    EXPECT_EQ(flat.vertices, sphere.vertices);
    EXPECT_EQ(flat.indices, sphere.indices);
    EXPECT_EQ(flat.uvs, sphere.uvs);
}

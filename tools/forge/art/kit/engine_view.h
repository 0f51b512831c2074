// The show's own 3D engine driven from the forge: scenes are loaded from the bytes the forge wrote and
// drawn into 320 x 200 pictures exactly as the show would draw them. Used for the opening animation's
// frames and to preview every 3D scene. The engine and the toolkit keep global state, so one EngineStage
// at a time holds them (others wait).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "engine3d/objects.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/scene.h"
#include "toolkit/graphics.h"
#include "tools/forge/art/kit/image.h"
#include "tools/forge/art/kit/render.h"

namespace forge {

class EngineStage {
public:
    explicit EngineStage(std::span<const uint8_t> scene_file);
    // No scene: holds the engine and the toolkit for 2D drawing with the fillers and text.
    EngineStage();
    ~EngineStage();
    EngineStage(const EngineStage&) = delete;
    EngineStage& operator=(const EngineStage&) = delete;

    Object3D& object(int index) { return scene3d().objects[index]; }
    int object_count() const { return scene3d().object_count; }
    std::span<Vertex3D> vertices() { return vertices_; }
    ViewCamera loaded_camera() const;

    // Textures and tables stay owned by the caller and must outlive the stage.
    void set_texture_picture(int slot, const Picture& texture);
    void load_texcoords(std::span<const uint8_t> records, int object);

    void move(int object, V3 offset);
    void spin(int object, float ax, float ay, float az);  // about the object's own pivot

    // Projects the listed objects (all when empty) and renders them over the background picture (or
    // colour 0) into a 320 x 200 picture with the given palette.
    Picture draw(const ViewCamera& camera, V3 light, const Palette& palette, const Picture* background = nullptr,
                 const std::vector<int>& objects = {});

private:
    std::unique_lock<std::mutex> lock_;
    std::vector<Vertex3D> vertices_;
    std::vector<BlockPtr> textures_;
};

}  // namespace forge

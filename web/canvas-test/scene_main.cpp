// The web canvas test module: draws the canvas test scene on a page's canvas element and tells
// the page where to look at it.

#include "canvas_scene.h"
#include "platform/web/canvas_web.h"

#include <emscripten.h>

#include <string>

extern "C" {

EMSCRIPTEN_KEEPALIVE void nv_draw_scene(char const* element_id)
{
    nv::platform::WebCanvas canvas(element_id);
    nv::canvas_scene::Draw(canvas);
}

// The probes as JSON: [[x, y, colour], ...].
EMSCRIPTEN_KEEPALIVE char const* nv_scene_probes()
{
    static std::string json;
    json = "[";
    for (auto const& probe : nv::canvas_scene::Probes) {
        if (json.size() > 1)
            json += ",";
        json += "[" + std::to_string(probe.at.x) + "," + std::to_string(probe.at.y) + "," + std::to_string(probe.color)
            + "]";
    }
    json += "]";
    return json.c_str();
}
}

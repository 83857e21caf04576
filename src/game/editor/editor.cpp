/* The map editor's entry points, called by the client engine. */
#include <engine/client.h>
#include <engine/client/graphics.h>

void editor_init() {}

void editor_update_and_render() { gfx_clear(0.0f, 0.0f, 0.0f); }

/* The game's palette, the drawings shared by several images (weapons,
 * pickups, flags) and the generators of every image file.
 *
 * Drawings work in the local units of the canvas view: a sprite drawn with
 * cell_view spans 0..w by 0..h cells. `ol` is the outline width in those
 * units, so the same drawing serves a big sprite and a small editor tile. */
#ifndef TOOLS_IMAGEGEN_ART_H
#define TOOLS_IMAGEGEN_ART_H

#include "canvas.h"

namespace palette
{
const unsigned OUTLINE = 0x16161f;
const unsigned METAL_DARK = 0x3b414e;
const unsigned METAL = 0x6c7584;
const unsigned METAL_LIGHT = 0xb1bac7;
const unsigned SHINE = 0xeef3f8;
const unsigned WOOD_DARK = 0x6a3d20;
const unsigned WOOD = 0x9c6034;
const unsigned WOOD_LIGHT = 0xc98a50;
const unsigned RED = 0xdc3b3b;
const unsigned RED_DARK = 0x8c1e24;
const unsigned RED_LIGHT = 0xff8a7a;
const unsigned BLUE = 0x3d72de;
const unsigned BLUE_DARK = 0x1d3884;
const unsigned BLUE_LIGHT = 0x98bdff;
const unsigned GOLD = 0xf4c33c;
const unsigned GOLD_DARK = 0xb17812;
const unsigned OLIVE = 0x6b7a40;
const unsigned OLIVE_DARK = 0x3c4823;
const unsigned CYAN = 0x5fdcff;
const unsigned GREEN = 0x5cc24a;
const unsigned GREEN_DARK = 0x2f7a2a;
const unsigned PURPLE = 0x9a5ad0;
} // namespace palette

// A vertical light-to-dark gradient over y0..y1: the look of lit metal.
PAINT lit(unsigned base, float y0, float y1, float light = 1.35f, float dark = 0.7f);

// Sprite-sized drawings, each in its own cell rectangle (see content table).
void draw_hammer(CANVAS &c, float ol); // 4 x 3, head right, handle left
void draw_gun(CANVAS &c, float ol); // 4 x 2, muzzle right
void draw_shotgun(CANVAS &c, float ol); // 8 x 2
void draw_grenade_launcher(CANVAS &c, float ol); // 7 x 2
void draw_rifle(CANVAS &c, float ol); // 7 x 3
void draw_ninja_sword(CANVAS &c, float ol); // 7 x 2, all of it within x 1..7
void draw_heart_icon(CANVAS &c, float cx, float cy, float size, float ol, bool full);
void draw_shield_icon(CANVAS &c, float cx, float cy, float size, float ol, bool full);
void draw_flag(CANVAS &c, float ol, unsigned cloth); // 4 x 8, pole bottom at the foot
void draw_grenade(CANVAS &c, float cx, float cy, float r, float ol);

// Image generators; each fills a canvas of the size main.cpp gives it.
void image_game(CANVAS &c);
void image_particles(CANVAS &c);
void image_emoticons(CANVAS &c);
void image_browse_icons(CANVAS &c);
void image_gui_cursor(CANVAS &c);
void image_gui_logo(CANVAS &c);
void image_console(CANVAS &c);
void image_console_bar(CANVAS &c);
void image_blob(CANVAS &c);
void image_debug_font(CANVAS &c);
void image_skin_default(CANVAS &c);
void image_skin_ninja(CANVAS &c);
void image_editor_checker(CANVAS &c);
void image_editor_background(CANVAS &c);
void image_editor_cursor(CANVAS &c);
void image_editor_entities(CANVAS &c);
void image_grass_main(CANVAS &c);
void image_sky(CANVAS &c);

#endif

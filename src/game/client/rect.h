/* The rectangle the UI kit lays out and the editor's tools select with:
 * top-left corner, width and height (UI units, or world units in the
 * editor's map view). */
#ifndef GAME_CLIENT_RECT_H
#define GAME_CLIENT_RECT_H

struct RECT
{
	float x, y, w, h;
};

#endif

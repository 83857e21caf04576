#include "skins.h"

#include <base/system.h>

const SKINS::SKIN *SKINS::get(int index) const
{
	static const SKIN none = {-1, -1, "", vec3(1, 1, 1)};
	if(num_skins <= 0)
		return &none;
	int i = index % num_skins;
	if(i < 0)
		i += num_skins;
	return &skins[i];
}

int SKINS::find(const char *name) const
{
	for(int i = 0; i < num_skins; i++)
		if(str_comp(skins[i].name, name) == 0)
			return i;
	return -1;
}

static float hue_channel(float p, float q, float t)
{
	if(t < 0.0f)
		t += 1.0f;
	if(t > 1.0f)
		t -= 1.0f;
	if(6.0f * t < 1.0f)
		return p + (q - p) * 6.0f * t;
	if(2.0f * t < 1.0f)
		return q;
	if(3.0f * t < 2.0f)
		return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
	return p;
}

vec4 SKINS::get_color(int value)
{
	const float h = (value >> 16) / 255.0f;
	const float s = ((value >> 8) & 255) / 255.0f;
	const float l = 0.5f + (value & 255) / 255.0f * 0.5f;
	if(s == 0.0f)
		return vec4(l, l, l, 1.0f);
	const float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
	const float p = 2.0f * l - q;
	return vec4(hue_channel(p, q, h + 1.0f / 3.0f), hue_channel(p, q, h), hue_channel(p, q, h - 1.0f / 3.0f), 1.0f);
}

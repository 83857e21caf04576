/* Vector value types and their helpers.
 *
 * The character physics runs on the server and in the client's prediction
 * and must come out bit for bit the same on both, so every operation here
 * is single precision in exactly the order written: no double-precision
 * shortcuts, no fused multiply-add (the build forbids contraction).
 *
 * Include <cmath>, never <math.h>, next to this header: the C++ <math.h>
 * drags std::round(float) into the global namespace, which collides with
 * our own `round` (halves away from zero, see mathutil.h).
 */
#ifndef GAME_VMATH_H
#define GAME_VMATH_H

#include <cmath>

#include "mathutil.h"

template<typename T>
class vector2_base
{
public:
	union { T x, u; };
	union { T y, v; };

	vector2_base() {}
	vector2_base(T nx, T ny) : x(nx), y(ny) {}

	vector2_base operator-() const { return vector2_base(-x, -y); }
	vector2_base operator-(const vector2_base &b) const { return vector2_base(x - b.x, y - b.y); }
	vector2_base operator+(const vector2_base &b) const { return vector2_base(x + b.x, y + b.y); }
	vector2_base operator*(const T s) const { return vector2_base(x * s, y * s); }
	vector2_base operator/(const T s) const { return vector2_base(x / s, y / s); }

	const vector2_base &operator=(const vector2_base &b) { x = b.x; y = b.y; return *this; }
	vector2_base(const vector2_base &b) = default;

	const vector2_base &operator+=(const vector2_base &b) { x += b.x; y += b.y; return *this; }
	const vector2_base &operator-=(const vector2_base &b) { x -= b.x; y -= b.y; return *this; }
	const vector2_base &operator*=(const T s) { x *= s; y *= s; return *this; }

	bool operator==(const vector2_base &b) const { return x == b.x && y == b.y; }
	bool operator!=(const vector2_base &b) const { return !(*this == b); }

};

typedef vector2_base<float> vec2;
typedef vector2_base<int> ivec2;

template<typename T>
inline T dot(const vector2_base<T> a, const vector2_base<T> &b)
{
	return a.x * b.x + a.y * b.y;
}

inline float length(const vector2_base<float> &a)
{
	return sqrtf(a.x * a.x + a.y * a.y);
}

inline float distance(const vector2_base<float> a, const vector2_base<float> &b)
{
	return length(a - b);
}

/* The zero vector gives NaN components; callers that can meet it guard. */
inline vector2_base<float> normalize(const vector2_base<float> &v)
{
	float l = 1.0f / length(v);
	return vector2_base<float>(v.x * l, v.y * l);
}

template<typename T, typename TB>
inline T mix(const T a, const T b, TB amount)
{
	return a + (b - a) * amount;
}

/* Angle in radians between -pi/2 and 3pi/2; atan in double precision on a
   single-precision quotient, rounded back to float. */
inline float get_angle(vector2_base<float> dir)
{
	float quotient = dir.y / dir.x;
	float a = (float)atan((double)quotient);
	if(dir.x < 0)
		a = a + 3.1415927f;
	return a;
}

template<typename T>
class vector3_base
{
public:
	union { T x, r, h; };
	union { T y, g, s; };
	union { T z, b, l; };

	vector3_base() {}
	vector3_base(T nx, T ny, T nz) : x(nx), y(ny), z(nz) {}

	vector3_base operator-(const vector3_base &o) const { return vector3_base(x - o.x, y - o.y, z - o.z); }
	vector3_base operator-() const { return vector3_base(-x, -y, -z); }
	vector3_base operator+(const vector3_base &o) const { return vector3_base(x + o.x, y + o.y, z + o.z); }
	vector3_base operator*(const T s) const { return vector3_base(x * s, y * s, z * s); }
	vector3_base operator*(const vector3_base &o) const { return vector3_base(x * o.x, y * o.y, z * o.z); }
	vector3_base operator/(const T s) const { return vector3_base(x / s, y / s, z / s); }

	const vector3_base &operator=(const vector3_base &o) { x = o.x; y = o.y; z = o.z; return *this; }
	vector3_base(const vector3_base &o) = default;

	const vector3_base &operator+=(const vector3_base &o) { x += o.x; y += o.y; z += o.z; return *this; }
	const vector3_base &operator-=(const vector3_base &o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
	const vector3_base &operator*=(const T s) { x *= s; y *= s; z *= s; return *this; }

	bool operator==(const vector3_base &o) const { return x == o.x && y == o.y && z == o.z; }
	bool operator!=(const vector3_base &o) const { return !(*this == o); }

};

typedef vector3_base<float> vec3;
typedef vector3_base<int> ivec3;

inline float length(const vector3_base<float> &a)
{
	return sqrtf(a.x * a.x + a.y * a.y + a.z * a.z);
}

inline vector3_base<float> normalize(const vector3_base<float> &v)
{
	float l = 1.0f / sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
	return vector3_base<float>(v.x * l, v.y * l, v.z * l);
}

template<typename T>
class vector4_base
{
public:
	union { T x, r; };
	union { T y, g; };
	union { T z, b, w_rect; };
	union { T w, a; };

	vector4_base() {}
	vector4_base(T nx, T ny, T nz, T nw) : x(nx), y(ny), z(nz), w(nw) {}

	vector4_base operator+(const vector4_base &o) const { return vector4_base(x + o.x, y + o.y, z + o.z, w + o.w); }
	vector4_base operator-(const vector4_base &o) const { return vector4_base(x - o.x, y - o.y, z - o.z, w - o.w); }
	vector4_base operator-() const { return vector4_base(-x, -y, -z, -w); }
	vector4_base operator*(const vector4_base &o) const { return vector4_base(x * o.x, y * o.y, z * o.z, w * o.w); }
	vector4_base operator*(const T s) const { return vector4_base(x * s, y * s, z * s, w * s); }
	vector4_base operator/(const T s) const { return vector4_base(x / s, y / s, z / s, w / s); }

	const vector4_base &operator=(const vector4_base &o) { x = o.x; y = o.y; z = o.z; w = o.w; return *this; }
	vector4_base(const vector4_base &o) = default;

	const vector4_base &operator+=(const vector4_base &o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
	const vector4_base &operator-=(const vector4_base &o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
	const vector4_base &operator*=(const T s) { x *= s; y *= s; z *= s; w *= s; return *this; }

	bool operator==(const vector4_base &o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
	bool operator!=(const vector4_base &o) const { return !(*this == o); }

};

typedef vector4_base<float> vec4;
typedef vector4_base<int> ivec4;

/* Closest point to p on the segment a-b; a zero-length segment yields NaN,
   which compares false against any radius. */
inline vector2_base<float> closest_point_on_line(vector2_base<float> line_point0, vector2_base<float> line_point1, vector2_base<float> target_point)
{
	vector2_base<float> c = target_point - line_point0;
	vector2_base<float> v = line_point1 - line_point0;
	v = normalize(v);
	float d = length(line_point0 - line_point1);
	float t = clamp(dot(v, c) / d, 0.0f, 1.0f);
	return mix(line_point0, line_point1, t);
}

#endif

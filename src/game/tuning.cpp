/*
 * Expands one parameter table into matching indices, names and constructor defaults, so an index
 * means the same parameter in all three and in the record. Access by name resolves to an index and
 * then goes through the indexed accessors.
 */
#include "tuning.h"

#include <base/system.h>

enum
{
#define TUNING_INDEX(name, def) TUNING_INDEX_##name,
	TUNING_PARAM_LIST(TUNING_INDEX)
#undef TUNING_INDEX
	NUM_TUNING_PARAMS
};

static_assert(sizeof(TUNING_PARAMS) == NUM_TUNING_PARAMS * sizeof(int), "the tuning record must be the bare ints");
static_assert(NUM_TUNING_PARAMS == 33, "33 tuning parameters");

const char *TUNING_PARAMS::names[] = {
#define TUNING_NAME(name, def) #name,
	TUNING_PARAM_LIST(TUNING_NAME)
#undef TUNING_NAME
};

bool tune_param::representable(float v)
{
	// The upper bound is strict because 2147483648 is one more than an int holds; 2147483647
	// itself has no exact float.
	float scaled = v * 100.0f;
	/* NaN fails both comparisons */
	return scaled >= -2147483648.0f && scaled < 2147483648.0f;
}

TUNING_PARAMS::TUNING_PARAMS()
{
#define TUNING_DEFAULT(name, def) name.set(def);
	TUNING_PARAM_LIST(TUNING_DEFAULT)
#undef TUNING_DEFAULT
}

int TUNING_PARAMS::num()
{
	return NUM_TUNING_PARAMS;
}

bool TUNING_PARAMS::set(int index, float value)
{
	if(index < 0 || index >= NUM_TUNING_PARAMS)
		return false;
	// Without this test the assignment would keep the old value and the caller would still be told
	// true.
	if(!tune_param::representable(value))
		return false;
	params()[index] = value;
	return true;
}

bool TUNING_PARAMS::get(int index, float *value) const
{
	if(index < 0 || index >= NUM_TUNING_PARAMS)
		return false;
	*value = params()[index];
	return true;
}

int TUNING_PARAMS::find(const char *name)
{
	for(int i = 0; i < NUM_TUNING_PARAMS; i++)
		if(str_comp(name, names[i]) == 0)
			return i;
	return -1;
}

bool TUNING_PARAMS::set(const char *name, float value)
{
	int index = find(name);
	return index >= 0 && set(index, value);
}

bool TUNING_PARAMS::get(const char *name, float *value) const
{
	int index = find(name);
	return index >= 0 && get(index, value);
}

/* Snapshot items of the engine tests' game (tests/support/testserver),
 * shared with the tests that read them. Types lie above the protocol's net
 * objects, so a test client can know both sets of static sizes at once. */
#ifndef TESTS_SUPPORT_TESTGAME_H
#define TESTS_SUPPORT_TESTGAME_H

enum
{
	/* id = client id: {tick or 0, client id, predicted inputs seen, direct inputs seen} */
	TG_ITEM_OWN = 40,
	TG_ITEM_OWN_SIZE = 16,
	/* ids 0..tg_items-1: 1 to 8 ints each (the size travels in deltas) */
	TG_ITEM_WORLD = 41,
	/* id = client id: {tick the last predicted input was for, its first two ints} */
	TG_ITEM_INPUT = 42,
	TG_ITEM_INPUT_SIZE = 12,
};

#endif

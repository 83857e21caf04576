/*
 * Writes each listed map out again through the editor and checks the copy two ways: against the
 * original, item by item, with the datafile reader, and in use, by a server process that sends it
 * to a client. The comparison finds the game layer in both datafiles first, then pairs other items
 * by their position within their type. Both datafiles are unloaded before the server starts, and
 * the bytes read from the saved file serve both as the server's map and as the expected download.
 */
#include "editor_test.h"

#include <engine/map.h>
#include <support/serverproc.h>
#include <support/testclient.h>

#include <cstring>

/* Every map the project ships, loaded and saved again by the editor: the
   server's map loader takes the result, with the same game layer, images
   and envelopes, and a client joins a real server running it. */

static const char *const shipped_maps[] = {"dm1", "dm2", "ctf1", "race1"};

// Gives null when no tile layer carries the game flag, and the last one when several do.
static MAPITEM_LAYER_TILEMAP *game_layer_of(DATAFILE_t *df)
{
	int start, num;
	MAPITEM_LAYER_TILEMAP *game = nullptr;
	datafile_get_type(df, MAPITEMTYPE_LAYER, &start, &num);
	for(int i = 0; i < num; i++)
	{
		MAPITEM_LAYER *layer = (MAPITEM_LAYER *)datafile_get_item(df, start + i, nullptr, nullptr);
		// The type is tested before the cast, since flags belongs to the tilemap struct and other
		// layer types have no such field there.
		if(layer->type == LAYERTYPE_TILES && (((MAPITEM_LAYER_TILEMAP *)layer)->flags & TILESLAYERFLAG_GAME))
			game = (MAPITEM_LAYER_TILEMAP *)layer;
	}
	return game;
}

// A failed ASSERT returns from this function only, so the caller still unloads both files and goes
// on to the server. The EXPECTs let the later comparisons run.
static void expect_same_map(DATAFILE_t *a, DATAFILE_t *b, const char *name)
{
	MAPITEM_LAYER_TILEMAP *ga = game_layer_of(a), *gb = game_layer_of(b);
	ASSERT_TRUE(ga && gb) << name;
	// Equal sizes are required first because the tile loop uses a's width and height to index both
	// arrays.
	ASSERT_EQ(ga->width, gb->width) << name;
	ASSERT_EQ(ga->height, gb->height) << name;
	const TILE *ta = (const TILE *)datafile_get_data(a, ga->data);
	const TILE *tb = (const TILE *)datafile_get_data(b, gb->data);
	ASSERT_TRUE(ta && tb) << name;
	for(int i = 0; i < ga->width * ga->height; i++)
	{
		ASSERT_EQ(ta[i].index, tb[i].index) << name << " tile " << i;
		ASSERT_EQ(ta[i].flags, tb[i].flags) << name << " tile " << i;
	}

	for(int type : {MAPITEMTYPE_IMAGE, MAPITEMTYPE_ENVELOPE, MAPITEMTYPE_GROUP})
	{
		int sa, na, sb, nb;
		datafile_get_type(a, type, &sa, &na);
		datafile_get_type(b, type, &sb, &nb);
		EXPECT_EQ(na, nb) << name << " items of type " << type;
	}
	int start, num, start_b, num_b;
	datafile_get_type(a, MAPITEMTYPE_IMAGE, &start, &num);
	datafile_get_type(b, MAPITEMTYPE_IMAGE, &start_b, &num_b);
	// A count mismatch above does not stop the test, so the loop ends at the shorter list.
	for(int i = 0; i < num && i < num_b; i++)
	{
		MAPITEM_IMAGE *ia = (MAPITEM_IMAGE *)datafile_get_item(a, start + i, nullptr, nullptr);
		MAPITEM_IMAGE *ib = (MAPITEM_IMAGE *)datafile_get_item(b, start_b + i, nullptr, nullptr);
		EXPECT_EQ(ia->external, ib->external) << name << " image " << i;
		EXPECT_EQ(ia->width, ib->width) << name << " image " << i;
		EXPECT_EQ(ia->height, ib->height) << name << " image " << i;
		// Names are compared as text, since the data index held in image_name may differ between
		// the two files.
		EXPECT_STREQ((const char *)datafile_get_data(a, ia->image_name), (const char *)datafile_get_data(b, ib->image_name))
			<< name << " image " << i;
	}
	datafile_get_type(a, MAPITEMTYPE_ENVELOPE, &start, &num);
	datafile_get_type(b, MAPITEMTYPE_ENVELOPE, &start_b, &num_b);
	for(int i = 0; i < num && i < num_b; i++)
	{
		MAPITEM_ENVELOPE *ea = (MAPITEM_ENVELOPE *)datafile_get_item(a, start + i, nullptr, nullptr);
		MAPITEM_ENVELOPE *eb = (MAPITEM_ENVELOPE *)datafile_get_item(b, start_b + i, nullptr, nullptr);
		EXPECT_EQ(ea->channels, eb->channels) << name;
		EXPECT_EQ(ea->num_points, eb->num_points) << name;
	}
	int pa, npa, pb, npb;
	datafile_get_type(a, MAPITEMTYPE_ENVPOINTS, &pa, &npa);
	datafile_get_type(b, MAPITEMTYPE_ENVPOINTS, &pb, &npb);
	if(npa > 0 && npb > 0)
	{
		int size = datafile_get_itemsize(a, pa);
		// memcmp takes its length from a, so b's item must be the same size.
		ASSERT_EQ(size, datafile_get_itemsize(b, pb)) << name;
		EXPECT_EQ(memcmp(datafile_get_item(a, pa, nullptr, nullptr), datafile_get_item(b, pb, nullptr, nullptr), size - 8), 0) << name;
	}
}

TEST(EditorShippedMaps, SavedAgainTheServerLoadsThemAndAClientJoins)
{
	editor_test_setup();
	for(const char *name : shipped_maps)
	{
		std::string original = std::string(PELLUMBRA_DATA_DIR) + "/maps/" + name + ".map";
		std::string edited = std::string("maps/") + name + "_edited.map";
		ASSERT_EQ(editor.load(original.c_str()), 1) << name;
		ASSERT_EQ(editor.save(edited.c_str()), 1) << name;

		DATAFILE_t *a = map_open(original.c_str());
		// The editor was given a relative name, while map_open needs the full path that save_path
		// makes of it.
		DATAFILE_t *b = map_open(save_path(edited.c_str()).c_str());
		ASSERT_NE(a, nullptr) << name;
		ASSERT_NE(b, nullptr) << name << ": the server's map check refuses the saved map";
		expect_same_map(a, b, name);
		datafile_unload(a);
		datafile_unload(b);

		std::vector<unsigned char> bytes = read_whole_file(save_path(edited.c_str()).c_str());
		// Declared inside the loop, so each map gets its own server; the client, declared later,
		// is destroyed before it.
		SERVER_PROCESS server;
		std::string map_name = std::string(name) + "_edited";
		ASSERT_TRUE(server.write_file(("maps/" + map_name + ".map").c_str(), bytes.data(), (int)bytes.size()));
		ASSERT_TRUE(server.start(SERVER_PROCESS::server_binary(), {"sv_map " + map_name})) << name;
		TESTCLIENT client;
		ASSERT_TRUE(client.connect(server.address()));
		EXPECT_TRUE(client.run_until([&] { return client.state == TESTCLIENT::STATE_INGAME && client.snapshot(); }, 8000))
			<< name;
		EXPECT_EQ(client.map_name, map_name);
		EXPECT_EQ(client.map_ok, 1) << name;
		EXPECT_EQ(client.map_data, bytes) << name;
		EXPECT_GE(server.wait_line("entered the game", 3000), 0) << name;
	}
}

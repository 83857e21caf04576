/*
 * Connects the engine to the components: each hook does the game client's own work and then, or
 * before it, calls the components in a fixed order. on_console_init must run first, as it fills
 * both stacks and the component pointers that the later hooks use. on_init then loads fonts,
 * images, skins and sounds, and on_connected prepares each new map. In a frame, input is handed
 * out before anything renders. The sending methods at the end pack a message and send it only when
 * packing succeeds.
 */
#include "gameclient.h"

#include <base/system.h>
#include <engine/client.h>
#include <engine/client/graphics.h>
#include <engine/client/input.h>
#include <engine/client/sound.h>
#include <engine/client/text.h>
#include <engine/config.h>
#include <engine/console.h>
#include <engine/demo.h>
#include <engine/packer.h>
#include <engine/snapshot.h>
#include <game/collision.h>
#include <game/content.h>
#include <game/layers.h>

#include "render.h"

#include "components/binds.h"
#include "components/broadcast.h"
#include "components/camera.h"
#include "components/chat.h"
#include "components/console.h"
#include "components/controls.h"
#include "components/damageind.h"
#include "components/debughud.h"
#include "components/effects.h"
#include "components/emoticon.h"
#include "components/flow.h"
#include "components/hud.h"
#include "components/items.h"
#include "components/killmessages.h"
#include "components/mapimages.h"
#include "components/maplayers.h"
#include "components/menus.h"
#include "components/motd.h"
#include "components/nameplates.h"
#include "components/particles.h"
#include "components/players.h"
#include "components/race.h"
#include "components/scoreboard.h"
#include "components/skins.h"
#include "components/sounds.h"
#include "components/voting.h"

/* Constructed in this order, destroyed in the reverse; no constructor
   reads another component. */
GAMECLIENT gameclient;
static KILLMESSAGES killmessages;
static CAMERA camera;
static CHAT chat;
static MOTD motd;
static BROADCAST broadcast;
static CONSOLE console;
static BINDS binds;
static PARTICLES particles;
static MENUS menus;
static SKINS skins;
static FLOW flow;
static HUD hud;
static DEBUGHUD debughud;
static CONTROLS controls;
static EFFECTS effects;
static SCOREBOARD scoreboard;
static SOUNDS sounds;
static EMOTICON emoticon;
static DAMAGEIND damageind;
static VOTING voting;
static RACE race;
static PLAYERS players;
static NAMEPLATES nameplates;
static ITEMS items;
static MAPIMAGES mapimages;
// One class serves both passes; the type given here tells the instances apart, and render_order
// puts items and players between them.
static MAPLAYERS maplayers_background(MAPLAYERS::TYPE_BACKGROUND);
static MAPLAYERS maplayers_foreground(MAPLAYERS::TYPE_FOREGROUND);

FONT_SET default_font;
// Progress of the loading screen, counted in images and sound sets.
static int load_total = 0;
static int load_current = 0;

/* The layering: what comes later draws on top, and what an earlier entry
   updates (effect pacing, the camera) is ready for the later ones. */
static COMPONENT *const render_order[] = {
	&skins,
	&mapimages,
	&effects, /* pacing before any spawner runs */
	&particles,
	&binds,
	&controls,
	&camera, /* before the sounds move the listener to it */
	&sounds,
	&voting,
	&particles, /* a second, short update before the background */
	&maplayers_background,
	&particles.render_trail,
	&particles.render_explosions,
	&items,
	&players,
	&maplayers_foreground,
	&nameplates,
	&particles.render_general,
	&damageind,
	&hud,
	&emoticon,
	&killmessages,
	&chat,
	&broadcast,
	&debughud,
	&scoreboard,
	&motd,
	&menus,
	&console,
	&race,
};

/* The first that returns true consumes the event. */
static COMPONENT *const input_order[] = {
	&MENUS::binder, /* a key being bound sees every event first */
	&binds.special, /* function keys work over console, chat and menus */
	&console,
	&chat,
	&motd,
	&menus,
	&emoticon,
	&controls,
	&binds,
};

bool GAMECLIENT::STACK::add(COMPONENT *component)
{
	// The same component may be added more than once; each entry then gets its own call in every
	// fan-out.
	if(num >= MAX_COMPONENTS)
	{
		dbg_msg("client", "component stack full (%d entries), component not added", MAX_COMPONENTS);
		return false;
	}
	components[num++] = component;
	return true;
}

GAMECLIENT::GAMECLIENT()
{
	// SNAPSTATE has no initialisers of its own. local_cid needs -1 because 0 is a valid client id.
	mem_zero(&snap, sizeof(snap));
	snap.local_cid = -1;
}

/* ---- console commands ---- */

static void con_team(CONSOLE_ARGS *result, void *user_data)
{
	((GAMECLIENT *)user_data)->send_switch_team(console_arg_int(result, 0));
}

static void con_kill(CONSOLE_ARGS *result, void *user_data)
{
	((GAMECLIENT *)user_data)->send_kill(-1);
}

/* Server commands known here for the remote console's completion. */
static void con_serverdummy(CONSOLE_ARGS *result, void *user_data)
{
	dbg_msg("client", "this command is not available on the client");
}

static CONSOLE_COMMAND commands[] = {
	{"team", "i", CFGFLAG_CLIENT, con_team, &gameclient, "Switch team", nullptr},
	{"kill", "", CFGFLAG_CLIENT, con_kill, &gameclient, "Kill yourself", nullptr},
	{"tune", "si", CFGFLAG_SERVER, con_serverdummy, nullptr, "Tune variable to value", nullptr},
	{"tune_reset", "", CFGFLAG_SERVER, con_serverdummy, nullptr, "Reset tuning", nullptr},
	{"tune_dump", "", CFGFLAG_SERVER, con_serverdummy, nullptr, "Dump tuning", nullptr},
	{"change_map", "r", CFGFLAG_SERVER, con_serverdummy, nullptr, "Change map", nullptr},
	{"restart", "?i", CFGFLAG_SERVER, con_serverdummy, nullptr, "Restart in x seconds", nullptr},
	{"broadcast", "r", CFGFLAG_SERVER, con_serverdummy, nullptr, "Broadcast message", nullptr},
	{"set_team", "ii", CFGFLAG_SERVER, con_serverdummy, nullptr, "Set team of player to team", nullptr},
	{"addvote", "r", CFGFLAG_SERVER, con_serverdummy, nullptr, "Add a voting option", nullptr},
};

/* ---- lifecycle ---- */

void GAMECLIENT::on_console_init()
{
	// The :: picks the file's static object over the member of the same name. These pointers are
	// null until here, so nothing may go through them earlier.
	console = &::console;
	binds = &::binds;
	particles = &::particles;
	menus = &::menus;
	skins = &::skins;
	flow = &::flow;
	chat = &::chat;
	damageind = &::damageind;
	camera = &::camera;
	controls = &::controls;
	effects = &::effects;
	sounds = &::sounds;
	motd = &::motd;
	mapimages = &::mapimages;
	voting = &::voting;
	race = &::race;

	// Array order becomes call order. The particles component stands in render_order twice, so it
	// gets every fan-out over this stack twice, on_init and on_reset included.
	for(COMPONENT *c : render_order)
		all.add(c);
	for(COMPONENT *c : input_order)
		input.add(c);

	for(CONSOLE_COMMAND &command : commands)
		console_register(&command);

	for(int i = 0; i < all.num; i++)
		all.components[i]->on_console_init();

	suppress_events = false;
}

void GAMECLIENT::on_init()
{
	// Components initialise before any font, image, skin or sound is loaded, so their on_init
	// cannot count on those; the on_reset at the end can.
	for(int i = 0; i < all.num; i++)
		all.components[i]->on_init();

	/* every item of a type has the same size, so no size travels */
	for(int type = 0; type < NUM_NETOBJTYPES; type++)
		snap_set_staticsize(type, netobj_get_size(type));

	const int64_t start = time_get();
	const int font_memory = gfx_memory_usage();
	// 14 is the number of font sizes that follow; adding or removing a size means changing it too.
	font_set_load(&default_font, "fonts/default_font%d.tfnt", "fonts/default_font%d.png", "fonts/default_font%d_b.png",
		14, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 36);
	dbg_msg("font", "gfx memory used for font textures: %d", gfx_memory_usage() - font_memory);
	gfx_text_set_default_font(&default_font);

	/* sounds load here on the main thread, before the first frame */
	config.cl_threadsoundloading = 0;

	// A sound set counts as one step however many samples it holds, and skins are not counted, so
	// the bar stands still while they load.
	load_total = NUM_IMAGES + NUM_SOUNDS;
	load_current = 0;

	for(int i = 0; i < NUM_IMAGES; i++)
	{
		menus->render_loading(load_current / (float)load_total);
		IMAGESPEC *image = &data->images[i];
		// An image without a file name is a valid entry of the table and gets -1 instead of a
		// texture.
		image->id = image->filename ? gfx_load_texture(image->filename, -1, 0) : -1;
		load_current++;
	}

	skins->init();

	for(int s = 0; s < NUM_SOUNDS; s++)
	{
		menus->render_loading(load_current / (float)load_total);
		SOUNDSET *set = &data->sounds[s];
		for(int i = 0; i < set->num_sounds; i++)
			set->sounds[i].id = snd_load_wv(set->sounds[i].filename);
		load_current++;
	}

	// Only the components are reset here, now that the content they may refer to is loaded.
	for(int i = 0; i < all.num; i++)
		all.components[i]->on_reset();

	dbg_msg("client", "game started in %d ms", (int)((time_get() - start) * 1000 / time_freq()));
	servermode = 0;
}

void GAMECLIENT::on_save()
{
	for(int i = 0; i < all.num; i++)
		all.components[i]->on_save();
}

void GAMECLIENT::on_reset()
{
	last_new_predicted_tick = -1;
	// Drops the pointers into the old snapshot before anything can follow them. It must also come
	// before the loop below: with gameobj null, update_render_info copies skin_info and applies no
	// team colour.
	mem_zero(&snap, sizeof(snap));
	snap.local_cid = -1;

	for(CLIENT_DATA &client : clients)
	{
		client.name[0] = 0;
		client.skin_id = 0;
		client.team = 0;
		client.emoticon = 0;
		client.emoticon_start = -1;
		// get(0) is valid even without skins, as it then returns the placeholder.
		client.skin_info.texture = skins->get(0)->color_texture;
		client.skin_info.color_body = vec4(1, 1, 1, 1);
		client.skin_info.color_feet = vec4(1, 1, 1, 1);
		client.update_render_info();
	}

	for(int i = 0; i < all.num; i++)
		all.components[i]->on_reset();
}

void GAMECLIENT::on_statechange(int new_state, int old_state)
{
	/* every state change ends a recording */
	if(demorec_isrecording())
		demorec_record_stop();

	// Components are reset first, so their on_statechange starts from cleared state and what they
	// set there is kept.
	on_reset();

	for(int i = 0; i < all.num; i++)
		all.components[i]->on_statechange(new_state, old_state);
}

void GAMECLIENT::on_connected()
{
	// The map's layers, collision and tile skips are prepared before any component's on_mapload
	// runs.
	layers_init();
	col_init();
	render_tilemap_generate_skip();

	for(int i = 0; i < all.num; i++)
	{
		// Load and reset go in pairs, so a component's on_mapload runs after the earlier ones have
		// already been reset. Whatever must outlast this step cannot be something on_reset clears.
		all.components[i]->on_mapload();
		all.components[i]->on_reset();
	}

	servermode = 0;
	send_info(true);
}

/* ---- messages ---- */

void GAMECLIENT::on_message(int msgtype)
{
	// Tuning is unpacked by hand and returns early, so the components' on_message never gets this
	// message.
	if(msgtype == NETMSGTYPE_SV_TUNEPARAMS)
	{
		/* all or nothing: a message that ends early changes no value */
		int params[NETMSG_NUM_TUNEPARAMS];
		for(int &param : params)
			param = msg_unpack_int();
		if(msg_unpack_error())
			return;
		/* raw hundredths, never through a float */
		int i = 0;
// Expands to one set call per parameter, taking params in list order. The list must therefore
// match the order of the values in the message, and its length NETMSG_NUM_TUNEPARAMS.
#define TUNING_READ(name, def) tuning.name.set(params[i++]);
		TUNING_PARAM_LIST(TUNING_READ)
#undef TUNING_READ
		servermode = 0;
		// The servermode of 0 is provisional: the next snapshot compares the new tuning with the
		// defaults again, provided the server's game type is known.
		return;
	}

	void *raw = netmsg_secure_unpack(msgtype);
	if(!raw)
	{
		dbg_msg("client", "dropped weird message '%s' (%d), failed on '%s'", netmsg_get_name(msgtype), msgtype,
			netmsg_failed_on());
		return;
	}

	// Components see the message before the game client acts on it, so during their on_message the
	// emoticon fields in clients still hold the old values.
	for(int i = 0; i < all.num; i++)
		all.components[i]->on_message(msgtype, raw);

	if(msgtype == NETMSGTYPE_SV_READYTOENTER)
	{
		client_entergame();
	}
	else if(msgtype == NETMSGTYPE_SV_EMOTICON)
	{
		const NETMSG_SV_EMOTICON *msg = (const NETMSG_SV_EMOTICON *)raw;
		// The id is used as an index into clients, so it is checked first.
		if(!client_id_valid(msg->cid))
			return;
		clients[msg->cid].emoticon = msg->emoticon;
		clients[msg->cid].emoticon_start = client_tick();
	}
	else if(msgtype == NETMSGTYPE_SV_SOUNDGLOBAL)
	{
		// The same switch silences the events of a snapshot in process_events.
		if(suppress_events)
			return;
		const NETMSG_SV_SOUNDGLOBAL *msg = (const NETMSG_SV_SOUNDGLOBAL *)raw;
		sounds->play(SOUNDS::CHN_GLOBAL, msg->soundid, 1.0f, vec2(0, 0));
	}
}

/* ---- frames ---- */

void GAMECLIENT::dispatch_input()
{
	int mx = 0, my = 0;
	// The motion arrives as one sum for the frame and is offered once; a frame without motion
	// makes no call.
	inp_mouse_relative(&mx, &my);
	if(mx != 0 || my != 0)
	{
		for(int i = 0; i < input.num; i++)
			if(input.components[i]->on_mousemove((float)mx, (float)my))
				break;
	}

	// Events go out one at a time in the order they came, each starting again at the top of the
	// input stack. A component that opens on one event can thus take the next one in the same
	// frame.
	for(int e = 0; e < inp_num_events(); e++)
	{
		INPUT_EVENT event = inp_get_event(e);
		for(int i = 0; i < input.num; i++)
			if(input.components[i]->on_input(event))
				break;
	}
	// Without this the same events would be handed out again next frame.
	inp_clear_events();
}

void GAMECLIENT::on_render()
{
	// Position and input come first, so the components draw with this frame's values.
	update_local_character_pos();
	dispatch_input();

	for(int i = 0; i < all.num; i++)
		all.components[i]->on_render();

	// Cleared only after every component has rendered, so all of them see the flags in the same
	// frame. Two snapshots between frames still show as one new_tick.
	new_tick = false;
	new_predicted_tick = false;
}

int GAMECLIENT::on_snapinput(int *data)
{
	return controls->snapinput(data);
}

/* ---- what the game client sends ---- */

/* The start info and the change info carry the same fields. */
template<typename INFO>
static void send_player_info()
{
	// The field names must stay the same in both message types, or one of the two instantiations
	// stops compiling.
	INFO msg;
	msg.name = config.player_name;
	msg.skin = config.player_skin;
	msg.use_custom_color = config.player_use_custom_color;
	msg.color_body = config.player_color_body;
	msg.color_feet = config.player_color_feet;
	if(msg.pack(MSGFLAG_VITAL) == 0)
		client_send_msg();
}

void GAMECLIENT::send_info(bool start)
{
	// on_connected sends the start form once per map; the change form is for later edits of the
	// player's settings.
	if(start)
		send_player_info<NETMSG_CL_STARTINFO>();
	else
		send_player_info<NETMSG_CL_CHANGEINFO>();
}

void GAMECLIENT::send_switch_team(int team)
{
	NETMSG_CL_SETTEAM msg;
	msg.team = team;
	// Only the request goes out; clients and snap change when the server's next snapshot says so.
	if(msg.pack(MSGFLAG_VITAL) == 0)
		client_send_msg();
}

void GAMECLIENT::send_kill(int client_id)
{
	NETMSG_CL_KILL msg;
	if(msg.pack(MSGFLAG_VITAL) == 0)
		client_send_msg();
}

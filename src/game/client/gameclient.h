/* The game client: the one object behind the engine's modc_ hooks.
 *
 * Every hook lands in a GAMECLIENT operation that fans out over the
 * components in one of two fixed orders:
 *
 *   all    render and update order, 30 entries; also the order of every
 *          other fan-out (reset, map load, messages, state changes).
 *          The particles component stands in it twice: the second entry
 *          is a short update before the background layers.
 *   input  input priority, 9 entries; the first component that returns
 *          true consumes the event or the mouse motion.
 *
 * Beside the components the game client holds what they all read: the
 * state of the current snapshot (`snap`, rebuilt for every snapshot), the
 * per-client records (`clients`, kept from snapshot to snapshot), the
 * tuning in force and the predicted local character.
 *
 * Everything that arrives from the server is checked once, where it enters
 * (gameclient_snap.cpp for snapshot items, gameclient.cpp for messages):
 * components never see an id outside the tables it indexes.
 */
#ifndef GAME_CLIENT_GAMECLIENT_H
#define GAME_CLIENT_GAMECLIENT_H

#include <engine/client/text.h>
#include <game/gamecore.h>
#include <game/protocol.h>
#include <game/tuning.h>
#include <game/vmath.h>

#include "component.h"
#include "render.h"

class BINDS;
class CAMERA;
class CHAT;
class CONSOLE;
class CONTROLS;
class DAMAGEIND;
class EFFECTS;
class FLOW;
class MAPIMAGES;
class MENUS;
class MOTD;
class PARTICLES;
class RACE;
class SKINS;
class SOUNDS;
class VOTING;

enum
{
	/* how far evolve() catches up a character item: past the three
	   seconds for which the server leaves a core it extrapolates right */
	EVOLVE_MAX_TICKS = 200,
};

class GAMECLIENT
{
public:
	class STACK
	{
	public:
		enum
		{
			MAX_COMPONENTS = 64,
		};
		COMPONENT *components[MAX_COMPONENTS];
		int num;

		STACK() : num(0) {}
		/* false (with a log line) when the stack is full */
		bool add(COMPONENT *component);
	};

	class SNAPSTATE
	{
	public:
		struct CHARACTERINFO
		{
			bool active; /* in the current and the previous snapshot */
			NETOBJ_CHARACTER prev; /* each advanced to its snapshot's tick */
			NETOBJ_CHARACTER cur;
		};

		const NETOBJ_CHARACTER *local_character;
		const NETOBJ_CHARACTER *local_prev_character;
		const NETOBJ_PLAYER_INFO *local_info;
		const NETOBJ_FLAG *flags[2];
		const NETOBJ_GAME *gameobj;
		const NETOBJ_PLAYER_INFO *player_infos[PROTOCOL_MAX_CLIENTS];
		int local_cid;
		int num_players;
		int team_size[2];
		bool spectate;
		CHARACTERINFO characters[PROTOCOL_MAX_CLIENTS];
	};

	class CLIENT_DATA
	{
	public:
		int use_custom_color = 0;
		int color_body = 0;
		int color_feet = 0;
		char name[64] = {0};
		char skin_name[64] = {0};
		int skin_id = 0;
		int team = 0;
		int emoticon = 0;
		int emoticon_start = -1;
		CHARACTER_CORE predicted;
		MOX_RENDER_INFO skin_info;
		MOX_RENDER_INFO render_info;

		void update_render_info();
	};

	STACK all;
	STACK input;

	int last_predicted_tick = -1;
	int last_new_predicted_tick = -1;
	bool suppress_events = false;
	bool new_tick = false;
	bool new_predicted_tick = false;

	TUNING_PARAMS tuning;
	/* 0 standard game type and default tuning, 1 other game type,
	   2 standard game type with changed tuning */
	int servermode = 0;

	vec2 local_character_pos = vec2(0, 0);
	CHARACTER_CORE predicted_prev_char;
	CHARACTER_CORE predicted_char;

	SNAPSTATE snap;
	CLIENT_DATA clients[PROTOCOL_MAX_CLIENTS];

	CONSOLE *console = nullptr;
	BINDS *binds = nullptr;
	PARTICLES *particles = nullptr;
	MENUS *menus = nullptr;
	SKINS *skins = nullptr;
	FLOW *flow = nullptr;
	CHAT *chat = nullptr;
	DAMAGEIND *damageind = nullptr;
	CAMERA *camera = nullptr;
	CONTROLS *controls = nullptr;
	EFFECTS *effects = nullptr;
	SOUNDS *sounds = nullptr;
	MOTD *motd = nullptr;
	MAPIMAGES *mapimages = nullptr;
	VOTING *voting = nullptr;
	RACE *race = nullptr;

	GAMECLIENT();

	void on_console_init();
	void on_init();
	void on_save();
	void on_reset();
	void on_statechange(int new_state, int old_state);
	void on_connected();
	void on_message(int msgtype);
	void on_render();
	int on_snapinput(int *data);

	void on_snapshot();
	void process_events();
	void on_predict();
	void update_local_character_pos();

	void send_info(bool start);
	void send_switch_team(int team);
	void send_kill(int client_id);

private:
	void validate_snapshot();
	void read_client_info(int id, const NETOBJ_CLIENT_INFO *info);
	void read_player_info(int id, const NETOBJ_PLAYER_INFO *info);
	void read_character(int id, const NETOBJ_CHARACTER *character);
	void update_servermode();
	void check_prediction(const CHARACTER_CORE &old_char, const CHARACTER_CORE &old_prev_char);
	void dispatch_input();
};

extern GAMECLIENT gameclient;

/* The game's font set, loaded by on_init. */
extern FONT_SET default_font;

/* Advances a copy of a character item to the tick without input, with the
   default tuning: where the server's extrapolation of it stands. At most
   EVOLVE_MAX_TICKS ticks are run; a character further behind takes the
   tick as it is. */
void evolve(NETOBJ_CHARACTER *character, int tick);

#endif

/*
 * Sets up the mixer channels, keeps the listener on the camera and plays a random member of a
 * sound set. play_and_record also writes the sound to a demo before it goes through play.
 */
#include "sounds.h"

#include <base/system.h>
#include <engine/client.h>
#include <engine/client/sound.h>
#include <engine/packer.h>
#include <game/client/gameclient.h>
#include <game/content.h>
#include <game/protocol.h>

#include "camera.h"

#include <stdlib.h>

void SOUNDS::on_init()
{
	snd_set_channel(CHN_GUI, 1.0f, 0.0f);
	snd_set_channel(CHN_MUSIC, 1.0f, 0.0f);
	snd_set_channel(CHN_WORLD, 0.9f, 1.0f);
	snd_set_channel(CHN_GLOBAL, 1.0f, 0.0f);
	snd_set_listener_pos(0.0f, 0.0f);
}

void SOUNDS::on_render()
{
	snd_set_listener_pos(gameclient.camera->view_center.x, gameclient.camera->view_center.y);
}

void SOUNDS::play(int channel, int set, float volume, vec2 pos)
{
	/* ids come from the server: a set outside the table plays nothing */
	if(set < 0 || set >= NUM_SOUNDS)
		return;
	num_played++;
	SOUNDSET *s = &data->sounds[set];
	if(s->num_sounds <= 0)
		return;

	int member = 0;
	// The redraw loop needs at least two members, as with one it would never end. The last member
	// is kept per set, so all channels share it.
	if(s->num_sounds > 1)
	{
		do
			member = rand() % s->num_sounds;
		while(member == s->last);
		s->last = member;
	}
	snd_play_at(channel, s->sounds[member].id, 0, pos.x, pos.y);
}

void SOUNDS::play_and_record(int channel, int set, float volume, vec2 pos)
{
	NETMSG_SV_SOUNDGLOBAL msg;
	msg.soundid = set;
	// MSGFLAG_NOSEND keeps the message from the server; it is meant for the recording alone.
	if(msg.pack(MSGFLAG_NOSEND | MSGFLAG_RECORD) == 0)
		client_send_msg();
	play(channel, set, volume, pos);
}

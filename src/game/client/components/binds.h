/* Key bindings: a console line for each of the KEY_LAST key codes, run on
 * press (stroke 1) and release (stroke 0). The main component stands last
 * in the input order; its BINDS_SPECIAL stands second and runs only the
 * function keys f1 to f15, so they work while the console, the chat or a
 * menu has the keyboard.
 *
 * The defaults are set when the commands are registered; settings.cfg runs
 * later and replaces them: on exit it gets "unbindall" and then one line
 *   bind <key name> "<command, with \ before every " and \>"
 * per bound key in key-code order.
 */
#ifndef GAME_CLIENT_COMPONENTS_BINDS_H
#define GAME_CLIENT_COMPONENTS_BINDS_H

#include <engine/client/input.h>
#include <game/client/component.h>

class BINDS : public COMPONENT
{
public:
	enum
	{
		BIND_SIZE = 128,
		KEY_F1 = 282,
		KEY_F15 = 296,
	};

	class BINDS_SPECIAL : public COMPONENT
	{
	public:
		BINDS *binds;
		explicit BINDS_SPECIAL(BINDS *owner) : binds(owner) {}
		bool on_input(INPUT_EVENT e) override;
	};

	BINDS_SPECIAL special{this};

	BINDS();

	/* keys outside the table are ignored; the command is cut to 127
	   characters; an empty command unbinds */
	void bind(int key, const char *command);
	void unbindall();
	/* the empty string for keys outside 1..332 */
	const char *get(int key) const;
	/* the name of the lowest key bound to exactly this command, or "" */
	const char *get_key(const char *command) const;
	/* a key code for a name or "&<code>", 0 when not found */
	static int get_key_id(const char *name);
	void set_defaults();

	/* the settings-file line for one key; false when it is unbound */
	bool save_line(int key, char *line, int size) const;

	void on_console_init() override;
	void on_save() override;
	bool on_input(INPUT_EVENT e) override;

private:
	char keybindings[KEY_LAST][BIND_SIZE];

	bool run(INPUT_EVENT e) const;
};

#endif

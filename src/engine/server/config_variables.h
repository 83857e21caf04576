/* The server build's own configuration variables: reserved slots and the
 * race and gameplay switches. Part of the one description in
 * engine/config_variables.h, which includes this block after dbg_tuning;
 * every field lives in the one shared record, only the server registers them.
 */

MACRO_CONFIG_INT(sv_reserved_slots, 0, 0, 12, CFGFLAG_SERVER, "", CFGTABLE_SERVER)
MACRO_CONFIG_STR(sv_reserved_slots_pass, 32, "", CFGFLAG_SERVER, "", CFGTABLE_SERVER)
MACRO_CONFIG_INT(sv_regen, 0, 0, 0, CFGFLAG_SERVER, "Set regeneration", CFGTABLE_SERVER)
MACRO_CONFIG_INT(sv_strip, 0, 0, 1, CFGFLAG_SERVER, "Enable or disable keeping weapon after teleporting", CFGTABLE_SERVER)
MACRO_CONFIG_INT(sv_infinite_ammo, 0, 0, 1, CFGFLAG_SERVER, "Enable or disable infinite ammo", CFGTABLE_SERVER)
MACRO_CONFIG_INT(sv_teleport, 0, 0, 1, CFGFLAG_SERVER, "Enable or disable teleportation", CFGTABLE_SERVER)
MACRO_CONFIG_INT(sv_teleport_grenade, 0, 0, 1, CFGFLAG_SERVER, "Enable or disable teleport of grenade", CFGTABLE_SERVER)
MACRO_CONFIG_INT(sv_teleport_kill, 0, 0, 1, CFGFLAG_SERVER, "Teleporting one someone kills him", CFGTABLE_SERVER)
MACRO_CONFIG_INT(sv_rocket_jump_damage, 1, 0, 1, CFGFLAG_SERVER, "Enable or disable rocket jump damage", CFGTABLE_SERVER)
MACRO_CONFIG_INT(sv_pickup_respawn, 1, 0, 10, CFGFLAG_SERVER, "Time before a pickup respawn", CFGTABLE_SERVER)
MACRO_CONFIG_INT(sv_speedup_mult, 10, 1, 100, CFGFLAG_SERVER, "Boost power by multiplication", CFGTABLE_SERVER)
MACRO_CONFIG_INT(sv_speedup_add, 0, -100, 100, CFGFLAG_SERVER, "Boost power", CFGTABLE_SERVER)
MACRO_CONFIG_INT(sv_jumper_add, 0, -100, 100, CFGFLAG_SERVER, "Jumper power", CFGTABLE_SERVER)
MACRO_CONFIG_INT(sv_score_ip, 1, 0, 1, CFGFLAG_SERVER, "", CFGTABLE_SERVER)
MACRO_CONFIG_INT(sv_checkpoint_save, 0, 0, 1, CFGFLAG_SERVER, "", CFGTABLE_SERVER)

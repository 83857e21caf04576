/* A private X server (Xvfb with Mesa's software GL) for the tests and
 * benchmarks that open a window: started on the first free display, its
 * log in the build tree, stopped when the program ends. */
#ifndef TESTS_SUPPORT_XVFB_H
#define TESTS_SUPPORT_XVFB_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <engine/config.h>

#include <string>

/* One Xvfb for the test program, started on the first free display and
 * stopped at exit. Its screen is also kept as an XWD file (screen_file())
 * that a test reads to see what another program drew. */
class XVFB
{
public:
	static bool available()
	{
		const char *path = getenv("PATH");
		std::string dirs = path ? path : "/usr/bin:/bin";
		size_t start = 0;
		while(start <= dirs.size())
		{
			size_t end = dirs.find(':', start);
			if(end == std::string::npos)
				end = dirs.size();
			std::string candidate = dirs.substr(start, end - start) + "/Xvfb";
			if(access(candidate.c_str(), X_OK) == 0)
				return true;
			start = end + 1;
		}
		return false;
	}

	/* Sets DISPLAY and the software GL for SDL; false when the server
	 * did not come up. */
	static bool start()
	{
		XVFB &server = instance();
		if(server.pid_ > 0)
			return true;
		server.fbdir_ = std::string(PELLUMBRA_BINARY_DIR) + "/xvfb_screen_" + std::to_string(getpid());
		mkdir(server.fbdir_.c_str(), 0755);
		int fds[2];
		if(pipe(fds) != 0)
			return false;
		std::string log = std::string(PELLUMBRA_BINARY_DIR) + "/xvfb.log";
		pid_t pid = fork();
		if(pid == 0)
		{
			/* never outlive the test, even when it is killed */
			prctl(PR_SET_PDEATHSIG, SIGTERM);
			close(fds[0]);
			/* the server needs an open stderr: without one its first
			 * descriptor lands on 2 and is later overwritten */
			int err = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
			if(err < 0)
				err = open("/dev/null", O_WRONLY);
			if(err >= 0 && err != 2)
			{
				dup2(err, 2);
				close(err);
			}
			std::string fd = std::to_string(fds[1]);
			execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
				"-fbdir", server.fbdir_.c_str(), (char *)nullptr);
			_exit(127);
		}
		close(fds[1]);
		if(pid < 0)
		{
			close(fds[0]);
			return false;
		}
		server.pid_ = pid;
		std::string display;
		pollfd p = {fds[0], POLLIN, 0};
		char c;
		while(poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
			display += c;
		close(fds[0]);
		if(display.empty())
			return false;
		setenv("DISPLAY", (":" + display).c_str(), 1);
		setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
		setenv("SDL_AUDIODRIVER", "dummy", 1);
		return true;
	}

	/* the screen as an XWD image, 32 bits a pixel */
	static std::string screen_file() { return instance().fbdir_ + "/Xvfb_screen0"; }

	~XVFB()
	{
		if(pid_ > 0)
		{
			kill(pid_, SIGTERM);
			waitpid(pid_, nullptr, 0);
			unlink((fbdir_ + "/Xvfb_screen0").c_str());
			rmdir(fbdir_.c_str());
		}
	}

private:
	static XVFB &instance()
	{
		static XVFB server;
		return server;
	}
	pid_t pid_ = -1;
	std::string fbdir_;
};

inline bool xdotool_available() { return system("command -v xdotool >/dev/null 2>&1") == 0; }

/* Keys and the pointer for the window with the focus: one xdotool command
   line (its words as xdotool takes them); false when it failed. */
inline bool xdo(const std::string &args)
{
	std::string cmd = "xdotool " + args + " >/dev/null 2>&1";
	return system(cmd.c_str()) == 0;
}

/* A window of the given size in that server: no full screen, no vsync, no
 * sound. Benchmarks also set gfx_finish, so that a frame's time includes
 * its drawing. */
inline void xvfb_window_settings(int width, int height)
{
	config.gfx_fullscreen = 0;
	config.gfx_vsync = 0;
	config.snd_enable = 0;
	config.gfx_screen_width = width;
	config.gfx_screen_height = height;
}

#endif

// Rates without a Bnnn constant (14400) go through the kernel's termios2 interface. Its header
// clashes with glibc's <termios.h>, so this file includes neither <termios.h> nor <sys/ioctl.h>.

#include <asm/ioctls.h>
#include <asm/termbits.h>

extern "C" int ioctl(int fd, unsigned long request, ...);

bool ttySetCustomBaud(int fd, unsigned rate)
{
    struct termios2 tio { };
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    tio.c_cflag &= ~CBAUD;
    tio.c_cflag |= BOTHER;
    tio.c_ispeed = rate;
    tio.c_ospeed = rate;
    return ioctl(fd, TCSETS2, &tio) == 0;
}

/* Draws through cc65's low-resolution TGI driver, keeps a copy of the text
 * page (where low resolution lives) at $8000, and leaves through the
 * driver's shutdown, which must bring the text screen back. */
#include <string.h>
#include <tgi.h>

#ifdef __APPLE2ENH__
#include <apple2enh.h>
#define LORES_DRIVER a2e_lo_tgi
#else
#include <apple2.h>
#define LORES_DRIVER a2_lo_tgi
#endif

int main(void) {
    unsigned char c;
    tgi_install(LORES_DRIVER);
    if (tgi_geterror() != TGI_ERR_OK) return 1;
    tgi_init();
    tgi_clear();
    for (c = 0; c < 16; ++c) {
        tgi_setcolor(c);
        tgi_bar(2 * c, 0, 2 * c + 1, 9);
        tgi_setpixel(c, 20 + c);
    }
    memcpy((void *)0x8000, (void *)0x0400, 0x400);
    tgi_uninstall();
    return 0;
}

/* Draws tgi_picture.h through cc65's hi-res TGI driver, which calls the
 * graphics routines of the system ROM, then leaves through the driver's
 * own shutdown. The picture stays in page 1 for the test to read. */
#include <tgi.h>

#ifdef __APPLE2ENH__
#include <apple2enh.h>
#define HIRES_DRIVER a2e_hi_tgi
#else
#include <apple2.h>
#define HIRES_DRIVER a2_hi_tgi
#endif

#include "tgi_picture.h"

int main(void) {
    unsigned char i;
    tgi_install(HIRES_DRIVER);
    if (tgi_geterror() != TGI_ERR_OK) return 1;
    tgi_init();
    tgi_clear();
    for (i = 0; i < PICTURE_STEPS; ++i) {
        const struct picture_step *s = &picture[i];
        tgi_setcolor(s->colour);
        if (s->kind == PICTURE_LINE)
            tgi_line(s->x1, s->y1, s->x2, s->y2);
        else if (s->kind == PICTURE_PIXEL)
            tgi_setpixel(s->x1, s->y1);
        else
            tgi_bar(s->x1, s->y1, s->x2, s->y2);
    }
    tgi_uninstall();
    return 0;
}

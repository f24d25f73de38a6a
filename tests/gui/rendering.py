"""Rendering and movies: a user makes a material from a PNG beside a saved
drawing, exports a panorama of an imported box, opens the movie compression
settings, picks an anti-aliasing by key in the render options, exports a
rendering as a PNG (rendered for the export, and kept from a shaded view)
and a walk movie along a clicked path."""

import shutil
import time

from driver import BOX_3DMF, Session, colour_pixels, differing_pixels, light_pixels, pixel, run

s = Session("rendering")
s.copy_in(BOX_3DMF, "box.3dmf")
(s.drawings / "ahead.3dmf").write_text("""3DMetafile ( 1 6 Normal tableofcontents0> )
Container (
	Box (
		0 2 0	# orientation
		0 0 2	# majorAxis
		2 0 0	# minorAxis
		3 -1 -1	# origin
	)
	Container (
		AttributeSet ( )
		DiffuseColor ( 0.8 0.2 0.1 )
	)
)
""")


def frames(name, *extra):
    """The codec and the frame count of a movie's video, as ffprobe reads them."""
    return run("ffprobe", "-v", "error", *extra, "-count_frames", "-select_streams", "v:0", "-show_entries",
               "stream=codec_name,nb_read_frames", "-of", "csv=p=0", str(s.drawings / name)).stdout.strip()


# A new material: File > New Material, a PNG imported as its texture, OK, a
# name and the place beside the drawing; the drawing's materials table holds
# it, and the drawing saved and reopened still names it.
s.start(bars=False)
s.new_drawing()
s.save_as("site.obx")
run("convert", "-size", "120x80", "pattern:checkerboard", "-fill", "#b04020", "-opaque", "black",
    str(s.drawings / "brick.png"))
s.menu((18, 9), (60, 64))  # File > New Material...
time.sleep(1)
s.shot("material-editor")
s.key("alt+i")  # Import picture...
time.sleep(0.8)
s.type("brick.png")
s.key("Return")
time.sleep(1)
s.shot("material-imported", 1)
s.key("Return")  # OK: the name and place
time.sleep(1)
s.shot("material-name")
s.key("alt+b")  # beside the drawing
s.key("Return")
time.sleep(1.5)
s.shot("material-saved")
material = s.drawings / "Materials" / "brick.OBM"
s.check("a new material is saved beside the drawing", material.is_file(),
        f"no Materials/brick.OBM in {s.drawings}: {s.files()}")
s.key("ctrl+s")
time.sleep(1.5)
s.check("the drawing's materials table holds the new material", s.names("site.obx", b"brick.OBM"),
        "site.obx does not name brick.OBM")
s.close_and_open("site.obx")
s.save_as("site2.obx")
s.check("the drawing reopened and saved again still names the material",
        s.names("site2.obx", b"brick.OBM") and material.is_file(),
        f"site2.obx does not name brick.OBM: {s.files()}")

# A panorama, in a fresh run with the bars shown: an imported box seen in
# the 3D view, File > Export Panorama... and a name typed into the save
# dialog write the movie and the cylindrical image beside it, and nothing
# else is left behind.
s.stop()
s.start()
s.import_3d("box.3dmf")
s.menu((18, 9), (50, 262))  # File > Export Panorama...
time.sleep(1)
s.shot("panorama-save-dialog", 0.5)
s.type("Hall")
s.key("Return")
s.wait_for_file("Hall.png")
time.sleep(1)
s.shot("panorama-written", 0.5)
png_size = run("identify", "-format", "%w %h", str(s.drawings / "Hall.png")).stdout.strip()
movie = frames("Hall.mov", "-ignore_editlist", "1")
leftovers = [p.name for p in s.drawings.iterdir() if "_tile" in p.name or p.name.endswith(".mot")]
s.check("File > Export Panorama... writes Hall.mov and Hall.png",
        png_size == "2496 768" and movie == "cinepak,78" and not leftovers,
        f"image {png_size or 'none'}, movie {movie or 'none'}, {len(leftovers)} temporary files; files: {s.files()}")

# The movie compression settings, in a fresh run: in the 3D view, File >
# Movie Compression... opens the compression dialog over the drawing, and
# its OK button closes it again.
s.stop()
s.start()
s.new_drawing()
s.key("ctrl+3")
s.key("ctrl+4")
time.sleep(1.5)
before = s.shot("before-compression-dialog", 1)
s.menu((18, 9), (50, 246))  # File > Movie Compression...
shown = s.shot("compression-dialog", 1)
n = differing_pixels(before, shown, "500x300+390+360")
# Its preview shows the program's sample picture: a yellow sun and a red
# block on a cyan sky, with no 3D rendering made yet.
def more(colour):
    return (colour_pixels(shown, "1280x1024+0+0", colour) -
            colour_pixels(before, "1280x1024+0+0", colour))


sun, block = more("FFFF00"), more("FF0000")
s.check("The compression dialog previews the sample picture", sun > 300 and block > 1000,
        f"{sun} more yellow and {block} more red pixels than before it opened")
s.key("Return")
m = differing_pixels(before, s.shot("after-compression-dialog", 1), "500x300+390+360")
s.check("File > Movie Compression... shows the compression dialog and OK closes it", n > 5000 and m < 200,
        f"{n} pixels changed while it showed, {m} after it closed")

# A rendering exported, in a fresh run: a small coloured box of our own lying
# ahead of the eye (the display's eye point stays at the origin, which the
# fixture box would enclose: from inside it the rendering is rightly one
# colour), in the 3D view from the right side; Window > 3D Display... (which
# opens the drawing's 3D View window beside it and shows the render
# options), Export..., PNG chosen in the save dialog's list and a name
# typed; the rendering is written as a PNG of the whole 3D View window's
# pane (not only the part the dialogs uncovered) that shows the box,
# shaded, over the background.
s.stop()
s.start()
s.import_3d("ahead.3dmf")
s.menu((86, 9), (120, 101))  # View > Right Side
time.sleep(1)
s.menu((279, 9), (310, 184))  # Window > 3D Display...: the window in front shows the display
options = s.shot("render-options-window", 1.5)
# The Anti-aliasing pop-up's list, opened with a click, takes an item's
# first character: "4" and Return choose 4 x 4; "n" and Return None again.
antialiasing = "110x18+563+343"
s.click(619, 351)
s.type("4")
s.key("Return")
four = s.shot("render-antialiasing-4", 0.8)
s.click(619, 351)
s.type("n")
s.key("Return")
none = s.shot("render-antialiasing-none", 0.8)
changed, restored = differing_pixels(options, four, antialiasing), differing_pixels(options, none, antialiasing)
s.check("the Anti-aliasing pop-up's open list takes the keys 4 and N", changed > 20 and restored == 0,
        f"{changed} pixels changed by 4, {restored} left after N")
s.click(495, 546)  # Export...
s.shot("render-export-dialog", 1.5)
s.choose_from_list((600, 600), (560, 629), at=(660, 513))  # PNG (*.PNG)
s.shot("render-png-chosen", 0.5)
s.click(600, 486)  # the name field
s.name_file("render")
s.click(809, 486)  # Save
s.wait_for_file("render.png")
time.sleep(1)
s.shot("render-exported", 0.5)
render = s.drawings / "render.png"
facts = run("identify", "-format", "%m %w %h %k", str(render)).stdout.split()
kind, rw, rh, colours = facts if len(facts) == 4 else ("none", "0", "0", "0")
rw, rh, colours = int(rw), int(rh), int(colours)
s.check("Render Options > Export... writes the rendering as a PNG file", kind == "PNG" and rw > 600 and rh > 400,
        f"{' '.join(facts) or 'no file'}; files: {s.files()}")
# The box is ahead, in the middle of the picture; the corner is background.
mid = pixel(render, rw // 2, rh // 2) if render.exists() else ""
corner = pixel(render, 2, 2) if render.exists() else ""
s.check("the exported rendering shows the box over the background", colours > 1 and mid and mid != corner,
        f"{colours} colours, middle {mid or 'none'}, corner {corner or 'none'}")

# A rendering exported as it stands, in a fresh run: the box shaded in the
# 3D view (Modify > Shaded), then Window > 3D Display... and Export...
# without changing an option export the kept picture; the PNG is the size
# of the picture (not thousands of pixels wide from a frame read in the
# wrong byte order) and shows the box over the background.
s.stop()
s.start()
s.import_3d("ahead.3dmf")
s.key("ctrl+4")
time.sleep(1.5)
s.modify_scrolled()
s.click(250, 762)  # Shaded
time.sleep(4)
s.shot("kept-shaded", 1)
s.menu((279, 9), (310, 184))  # Window > 3D Display...
s.shot("kept-render-options", 1.5)
s.click(495, 546)  # Export...
s.shot("kept-export-dialog", 1.5)
s.choose_from_list((600, 600), (560, 629), at=(660, 513))  # PNG (*.PNG)
s.click(600, 486)  # the name field
s.name_file("kept")
s.click(809, 486)  # Save
s.wait_for_file("kept.png")
time.sleep(1)
s.shot("kept-exported", 0.5)
kept = s.drawings / "kept.png"
facts = run("identify", "-format", "%m %w %h %k", str(kept)).stdout.split()
kind, kw, kh, colours = facts if len(facts) == 4 else ("none", "0", "0", "0")
kw, kh, colours = int(kw), int(kh), int(colours)
mid = pixel(kept, kw // 2, kh // 2) if kept.exists() else ""
corner = pixel(kept, 2, 2) if kept.exists() else ""
s.check("Export... of a shaded view writes the kept rendering at its own size",
        kind == "PNG" and 600 < kw <= 1280 and 400 < kh <= 1024 and colours > 1 and mid and mid != corner,
        f"{' '.join(facts) or 'no file'}; middle {mid or 'none'}, corner {corner or 'none'}; files: {s.files()}")

# A walk movie, in a fresh run: the imported box; in the modelling plan
# Modify > Walk Through, three clicks and a double click make a path named
# in the name dialog; in the 3D view File > Export Walk Movie... chooses it
# in the movie settings, and the name typed into the save dialog writes a
# movie that is not empty (and that ffprobe reads, when it is there).
s.stop()
s.start()
s.new_drawing()
s.key("ctrl+3")
s.import_file("box.3dmf")
time.sleep(1.5)
before = s.shot("walk-before", 0.5)
s.modify_scrolled()
s.click(260, 924)  # Walk Through
s.click(300, 700)
s.click(340, 700)
s.double_click(380, 700)
time.sleep(1)
s.shot("walk-name-dialog", 0.5)
s.type("Tour")
s.key("Return")
time.sleep(1)
path = s.shot("walk-path", 1)
n = differing_pixels(before, path, "120x40+280+680")
s.check("Modify > Walk Through draws the named path along its clicks", n > 30,
        f"{n} pixels differ along the clicks")
s.key("ctrl+4")
time.sleep(1.5)
s.menu((18, 9), (50, 228))  # File > Export Walk Movie...
s.shot("walk-movie-settings", 1.5)
s.key("Return")
s.shot("walk-movie-save", 1.5)
s.name_file("tour.mov")
s.key("Return")
# The movie is written whole when the program takes input again.
s.wait_for_file("tour.mov")
s.shot("walk-movie-written", 2)
movie = frames("tour.mov") if shutil.which("ffprobe") else "readable"
tour = s.drawings / "tour.mov"
s.check("File > Export Walk Movie... writes the clicked path's movie",
        tour.exists() and tour.stat().st_size > 0 and movie and not movie.endswith(",0"),
        f"movie {movie or 'unreadable'}; files: {s.files()}")


# Natural light, in a fresh run: the box ahead in the 3D view, Window > 3D
# Display..., the Lighting page's Natural light box, OK, then Modify >
# Shaded. The sun lights the faces beyond the one towards the eye, which
# lies in their shadow: the picture of that face is dark all over, with no
# row or column of bright specks near its top and right edges.
s.stop()
s.start()
s.import_3d("ahead.3dmf")
s.key("ctrl+4")
time.sleep(1.5)
s.menu((279, 9), (310, 184))  # Window > 3D Display...
s.shot("natural-options", 1.5)
s.click(562, 294)  # Lighting
s.click(441, 414)  # Natural light
s.shot("natural-light-on", 0.5)
s.click(795, 546)  # OK
time.sleep(1)
s.modify_scrolled()
s.click(250, 762)  # Shaded
time.sleep(4)
shaded = s.shot("natural-shaded", 1)
# The face's picture, two pixels inside its edges.
inside = "552x550+676+258"
lit = light_pixels(shaded, inside)
mid = pixel(shaded, 952, 533)
s.check("Modify > Shaded with natural light shows the face in the shadow without bright specks",
        lit == 0 and mid not in ("", "FFFFFF", "000000"), f"{lit} light pixels in {inside}, middle {mid}")

s.finish()

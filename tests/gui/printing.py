"""Printing and pictures: a user prints a rectangle into a PDF file, saves it as
a PNG at 200 dpi, turns the page to landscape before printing, prints a
saved drawing from the command line, and imports a PICT picture and undoes it."""

import time

from driver import Session, colour_pixels, ink_pixels, pixel, run

s = Session("printing")


def pdf_info(name, field):
    out = run("pdfinfo", str(s.drawings / name)).stdout
    for line in out.splitlines():
        if line.startswith(field + ":"):
            return line.split(":", 1)[1].split()
    return []


def page_ink(name):
    """The dark pixels of the PDF's first page at 50 dpi."""
    page = s.work / (name + "-page")
    run("pdftoppm", "-r", "50", "-png", "-singlefile", str(s.drawings / name), str(page))
    return ink_pixels(f"{page}.png")


# Printing and picture export: a rectangle printed through Ctrl+P (the print
# dialog's Print) into the PDF file the save dialog names, then saved as a
# PNG at 200 dpi through Save As with the PNG kind and the "PNG Dpi" dialog.
s.start(bars=False)
s.new_drawing()
s.key("ctrl+r")
s.click(560, 460)
s.click(720, 560)
s.key("ctrl+p")
time.sleep(1)
s.key("Return")  # the print dialog's Print
time.sleep(1)
s.key("ctrl+a")
s.type("printed.pdf")
s.key("Return")
time.sleep(4)
pages = int((pdf_info("printed.pdf", "Pages") or ["0"])[0])
ink = page_ink("printed.pdf")
s.check("File > Print writes the drawing into a PDF file", pages >= 1 and ink > 50,
        f"pages {pages}, {ink} dark pixels on the page")
s.save_as("plan.png", kind=((600, 600), (556, 728)))  # PNG (*.PNG)
s.key("Return")
s.shot("png-dpi-dialog", 1)
s.move(735, 344)
s.x("click", "--repeat", 2, 1)
time.sleep(0.3)
s.key("ctrl+a")
s.type("200")
s.key("Return")
time.sleep(4)
seen = run("identify", "-units", "PixelsPerInch", "-format", "%m %[fx:round(resolution.x)]",
           str(s.drawings / "plan.png")).stdout.strip()
s.check("Save As PNG at 200 dpi writes the picture", seen == "PNG 200",
        f"identify: {seen or 'no file'}; files: {s.files()}")

# Page set-up and the print dialog, in a fresh run: File > Page Setup...
# turned to landscape, then File > Print... into a PDF file (the print
# dialog's Print, then the file's name); the file has one landscape page
# with the rectangle on it. The drawing saved is then printed from the
# command line ("/p"): through the same dialogs, and the program ends.
s.stop()
s.start()
s.new_drawing()
s.key("ctrl+r")
s.click(560, 460)
s.click(720, 560)
s.menu((18, 9), (50, 343))  # File > Page Setup...
shot = s.shot("page-setup-dialog")
s.check("File > Page Setup... shows the page set-up dialog", pixel(shot, 620, 248) == "000080",
        "no dialog title where the page set-up dialog's is")
s.click(740, 340)  # Landscape
s.key("Return")
s.key("ctrl+p")
shot = s.shot("print-dialog", 1)
s.check("File > Print... shows the print dialog", pixel(shot, 620, 262) == "000080",
        "no dialog title where the print dialog's is")
s.key("Return")  # Print
time.sleep(1)
s.key("ctrl+a")
s.type("landscape.pdf")
s.key("Return")
time.sleep(4)
size = pdf_info("landscape.pdf", "Page size")
size = f"{size[0]}x{size[2]}" if len(size) >= 3 else "none"  # "842 x 595 pts"
ink = page_ink("landscape.pdf")
s.check("Page Setup's landscape and the print dialog give a landscape PDF page with the drawing",
        size == "842x595" and ink > 50, f"page {size}, {ink} dark pixels on the page")
s.save_as("printme.obx")
s.stop()
s.start("/p", "printme.obx")
time.sleep(1)
s.shot("print-from-command-line")
s.key("Return")  # Print
time.sleep(1)
s.key("ctrl+a")
s.type("printme.pdf")
s.key("Return")
ended = s.ended()
pages = int((pdf_info("printme.pdf", "Pages") or ["0"])[0])
s.check('"/p" on the command line prints the drawing and ends the program', pages >= 1 and ended,
        f"pages {pages}, program {'ended' if ended else 'still running'}")

# A PICT file of another program (ImageMagick's), in a fresh run: File >
# Import... brings it in selected where the window shows the drawing, and
# Edit > Undo takes it away again.
s.stop()
s.start()
run("convert", "-size", "160x100", "xc:#00c000", "-fill", "#0000ff", "-draw", "rectangle 20,20 80,70",
    f"PICT:{s.drawings / 'block.pict'}")
s.new_drawing()
s.import_file("block.pict")
blue = colour_pixels(s.shot("pict-imported", 1.5), "1180x840+10+90", "0000ff")
s.check("File > Import of a PICT file shows the picture in the window", blue > 2500, f"{blue} blue pixels")
s.key("ctrl+z")
blue = colour_pixels(s.shot("pict-import-undone", 1), "1180x840+10+90", "0000ff")
s.check("Edit > Undo takes the imported picture away", blue < 50, f"{blue} blue pixels left")

s.finish()

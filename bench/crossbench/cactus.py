"""The cactus plot, as a small hand-written SVG (no plotting package).

For each program, the standard grids it settled (filled, or showed to
have no filling) within a given time per grid: a step up at each grid's
time.  A line further right is slower; one that ends lower settled fewer
grids within the cap.  The time axis is logarithmic.  The same figures
give the same bytes.
"""

import math

WIDTH, HEIGHT = 720, 440
LEFT, RIGHT, TOP, BOTTOM = 60, 20, 50, 55
STYLES = [('#1f77b4', ''), ('#d62728', '6,4'), ('#2ca02c', '2,3'), ('#9467bd', '8,3,2,3'), ('#8c564b', '1,2')]


def svg(lines, grids, cap, title, low=0.01):
    """lines: [(name, sorted settled seconds)]; grids: how many there were."""
    def x(seconds):
        seconds = min(max(seconds, low), cap)
        span = math.log10(cap) - math.log10(low)
        return LEFT + (math.log10(seconds) - math.log10(low)) / span * (WIDTH - LEFT - RIGHT)

    def y(count):
        return HEIGHT - BOTTOM - count / (grids + 2) * (HEIGHT - TOP - BOTTOM)

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" '
           f'viewBox="0 0 {WIDTH} {HEIGHT}" font-family="sans-serif" font-size="12">',
           f'<rect width="{WIDTH}" height="{HEIGHT}" fill="white"/>',
           f'<text x="{WIDTH / 2:.1f}" y="22" text-anchor="middle" font-size="13">{title}</text>']
    decade = math.floor(math.log10(low))
    while 10 ** decade <= cap:
        for step in range(1, 10):
            value = step * 10 ** decade
            if low <= value <= cap:
                px = x(value)
                out.append(f'<line x1="{px:.1f}" y1="{TOP}" x2="{px:.1f}" y2="{HEIGHT - BOTTOM}" '
                           f'stroke="#ddd" stroke-width="{1 if step == 1 else 0.5}"/>')
                if step == 1:
                    out.append(f'<text x="{px:.1f}" y="{HEIGHT - BOTTOM + 16}" text-anchor="middle">{value:g}</text>')
        decade += 1
    out.append(f'<text x="{x(cap):.1f}" y="{HEIGHT - BOTTOM + 16}" text-anchor="middle">{cap:g}</text>')
    tick = 10 if grids > 30 else 5
    for count in range(0, grids + 1, tick):
        py = y(count)
        out.append(f'<line x1="{LEFT}" y1="{py:.1f}" x2="{WIDTH - RIGHT}" y2="{py:.1f}" stroke="#ddd" stroke-width="0.5"/>')
        out.append(f'<text x="{LEFT - 6}" y="{py + 4:.1f}" text-anchor="end">{count}</text>')
    out.append(f'<rect x="{LEFT}" y="{TOP}" width="{WIDTH - LEFT - RIGHT}" height="{HEIGHT - TOP - BOTTOM}" '
               f'fill="none" stroke="#444"/>')
    out.append(f'<text x="{(LEFT + WIDTH - RIGHT) / 2:.1f}" y="{HEIGHT - 14}" text-anchor="middle">'
               f'time per grid (s, whole process, log scale)</text>')
    out.append(f'<text transform="translate(16 {(TOP + HEIGHT - BOTTOM) / 2:.1f}) rotate(-90)" '
               f'text-anchor="middle">grids settled</text>')
    for index, (name, times) in enumerate(lines):
        colour, dash = STYLES[index % len(STYLES)]
        points = [(x(times[0]) if times else x(cap), y(0))]
        for count, seconds in enumerate(times, 1):
            points += [(x(seconds), y(count - 1)), (x(seconds), y(count))]
        points.append((x(cap), y(len(times))))
        path = ' '.join(f'{px:.1f},{py:.1f}' for px, py in points)
        extra = f' stroke-dasharray="{dash}"' if dash else ''
        out.append(f'<polyline points="{path}" fill="none" stroke="{colour}" stroke-width="2"{extra}/>')
        ly = TOP + 16 + 18 * index
        out.append(f'<line x1="{LEFT + 12}" y1="{ly - 4}" x2="{LEFT + 42}" y2="{ly - 4}" stroke="{colour}" '
                   f'stroke-width="2"{extra}/>')
        out.append(f'<text x="{LEFT + 48}" y="{ly}">{name}: {len(times)} of {grids}</text>')
    out.append('</svg>')
    return '\n'.join(out) + '\n'


def from_runs(runs, cap):
    """The plot of the standard grids with the american list on one core,
    one line per program that ran them, or None when none ran."""
    chosen = [r for r in runs if r.suite == 'standard' and r.list == 'american' and r.cores == 1
              and r.kind != 'plain']
    grids = len({r.grid for r in chosen if r.kind == 'ours'})
    if not grids:
        return None
    programs = ['ours'] + sorted({r.program for r in chosen if r.kind != 'ours'})
    lines = [(p, sorted(r.seconds for r in chosen if r.program == p and r.settled)) for p in programs]
    return svg(lines, grids, cap, f'{grids} standard grids, american-english a–z words, one core, {cap:g} s cap')

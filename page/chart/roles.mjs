// The one place that knows which plot is which: the page's data gives each
// plot its role, from the indicator's description, beside the name it shows.
// Everything else in the page reads plots by role.

// A plot's role as the data gives it; a plot without one plays none.
export const roleOf = (plot) => plot.role ?? 'other';

// The index of each role's plot in `plots` (the page data's): wvad,
// average and zero, -1 where the data has none. A role named twice is a page the
// program wrote wrong, and the page says so rather than guess.
export function plotRoles(plots) {
  const roles = { wvad: -1, average: -1, zero: -1 };
  plots.forEach((plot, index) => {
    const role = roleOf(plot);
    if (!(role in roles)) return;
    if (roles[role] !== -1) throw new Error(`the page's data has two plots of the role ${role} ("${plot.name}")`);
    roles[role] = index;
  });
  return roles;
}

// The plots that the lengths make: WVAD and its average, those the data has.
export const lengthPlots = (roles) => [roles.wvad, roles.average].filter((index) => index >= 0);
